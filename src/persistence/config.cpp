#include "persistence/config.hpp"

#include <cstdlib>

namespace velmora {

std::filesystem::path xdg_config() {
    std::filesystem::path dir;
    if (const char* v = std::getenv("VELMORA_CONFIG_DIR"); v != nullptr && *v != '\0') {
        dir = v;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x != '\0') {
        dir = std::filesystem::path(x) / "velmora";
    } else if (const char* h = std::getenv("HOME"); h != nullptr) {
        dir = std::filesystem::path(h) / ".config" / "velmora";
    } else {
        dir = ".";
    }
    std::filesystem::create_directories(dir);
    return dir;
}

Config::Config() { xdg_config(); }
ConstDic Config::load_config() { return ConstDic::defaults(); }
void Config::save_config() {}
void Config::reset_config() {}
void Config::remove_config() {}

CConfig::CConfig() { xdg_config(); }
ColorDic CConfig::load_config() { return ColorDic::defaults(); }
void CConfig::save_config() {}
void CConfig::reset_config() {}

}  // namespace velmora
