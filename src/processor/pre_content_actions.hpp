#pragma once
// The options that replace normal printing: tools, report-only options, visualizations and the
// lazy pager. Each returns whether it handled the input.

#include "processor/action_registry.hpp"

namespace velmora {

/// The actions of this phase by option id.
const Registry<PreContentAction>& pre_content_actions();

}  // namespace velmora
