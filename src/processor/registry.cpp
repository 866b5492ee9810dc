#include "processor/registry.hpp"

#include "processor/post_content.hpp"
#include "processor/pre_content_actions.hpp"
#include "processor/transformations.hpp"

namespace velmora {

const Registry<StartupAction>& startup_actions() {
    static const Registry<StartupAction> registry = [] {
        Registry<StartupAction> r;
        // The settings commands register here.
        return r;
    }();
    return registry;
}

const Registry<PreContentAction>& pre_content_actions() {
    static const Registry<PreContentAction> registry = [] {
        Registry<PreContentAction> r;
        register_pre_content_actions(r);
        return r;
    }();
    return registry;
}

const Registry<ProContentAction>& pro_content_actions() {
    static const Registry<ProContentAction> registry = [] {
        Registry<ProContentAction> r;
        register_line_actions(r);
        return r;
    }();
    return registry;
}

const Registry<PostContentAction>& post_content_actions() {
    static const Registry<PostContentAction> registry = [] {
        Registry<PostContentAction> r;
        register_post_content_actions(r);
        return r;
    }();
    return registry;
}

}  // namespace velmora
