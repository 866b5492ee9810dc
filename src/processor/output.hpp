#pragma once
// Placeholder interface until the output lands.
#include <string>
#include <vector>

#include "domain/app_context.hpp"

namespace velmora {
bool print_file(AppContext& ctx, std::vector<std::string>* more_buffer, long long excluded_by_peek);
}  // namespace velmora
