/*
 * Keeps the process's single AppContext behind create_app_context and app_context; init loads
 * colors and settings, then builds the parser from those settings.
 */
#include "app_context.hpp"

#include "const/argconstants.hpp"

namespace velmora {

namespace {
std::unique_ptr<AppContext> g_context;
}

bool AppContext::colors_off() const { return u_args[ARGS_NOCOL] || no_color_env; }

void AppContext::init() {
    default_color_dic = cconfig.load_config();
    // The working colors start as a copy of the loaded defaults.
    color_dic = default_color_dic;
    const_dic = config.load_config();
    arg_parser = std::make_unique<ArgParser>(
        const_dic.text(DKW::DEFAULT_FILE_ENCODING), const_dic.boolean(DKW::UNICODE_ESCAPED_ECHO),
        const_dic.boolean(DKW::UNICODE_ESCAPED_FIND),
        const_dic.boolean(DKW::UNICODE_ESCAPED_REPLACE), config.custom_commands());
}

void create_app_context() { g_context = std::make_unique<AppContext>(); }
bool app_context_exists() { return g_context != nullptr; }
// create_app_context must have run first.
AppContext& app_context() { return *g_context; }

}  // namespace velmora
