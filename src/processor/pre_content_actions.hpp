#pragma once
// The options that replace normal printing: tools, report-only options, visualizations and the
// lazy pager. Each returns whether it handled the input.

#include "processor/registry.hpp"

namespace velmora {

void register_pre_content_actions(Registry<PreContentAction>& registry);

}  // namespace velmora
