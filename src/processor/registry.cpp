/*
 * Builds the four action registries, each once, through a function-local static initialized by a
 * lambda, and hands out the same const object for the rest of the run. Startup actions, keyed by
 * argument id, remove, reset and save the two configurations; the other three registries are
 * filled by registration functions declared in the included headers.
 */
#include "processor/registry.hpp"

#include "const/argconstants.hpp"
#include "processor/post_content.hpp"
#include "processor/pre_content_actions.hpp"
#include "processor/transformations.hpp"

namespace velmora {

const Registry<StartupAction>& startup_actions() {
    // C++ runs such a static's initializer only once, even when first calls come at the same time.
    static const Registry<StartupAction> registry = [] {
        Registry<StartupAction> r;
        r.add({ARGS_CONFIG_REMOVE}, {"remove_config", [](AppContext& ctx) { ctx.config.remove_config(); }});
        r.add({ARGS_CONFIG_FLUSH}, {"reset_config", [](AppContext& ctx) { ctx.config.reset_config(); }});
        r.add({ARGS_CCONFIG_FLUSH}, {"reset_cconfig", [](AppContext& ctx) { ctx.cconfig.reset_config(); }});
        r.add({ARGS_CONFIG}, {"save_config", [](AppContext& ctx) { ctx.config.save_config(); }});
        r.add({ARGS_CCONFIG}, {"save_cconfig", [](AppContext& ctx) { ctx.cconfig.save_config(); }});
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
