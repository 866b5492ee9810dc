#include "const/environment.hpp"

namespace velmora {

const std::vector<EnvironmentVariable>& environment_variables() {
    static const std::vector<EnvironmentVariable> table = {
        {CONFIG_DIR_ENV,
         "When set and not empty, the configuration directory is \"velmora\" inside this "
         "directory (a leading \"~\" is expanded)."},
        {XDG_CONFIG_HOME_ENV,
         "When set and not empty (and VELMORA_CONFIG_DIR is not), the configuration directory is "
         "\"velmora\" inside this directory; otherwise it is ~/.config/velmora."},
        {UPDATE_URL_ENV,
         "The address of the package index's metadata document that the update check after the "
         "help and the version text reads; \"{package}\" stands for the package name. \"off\" or "
         "the empty text switches the check off."},
        {NO_COLOR_ENV,
         "When set and not empty, output and messages are not colored, as with --nocolor. The "
         "stored color settings are kept and can still be changed with --cconfig."},
    };
    return table;
}

}  // namespace velmora
