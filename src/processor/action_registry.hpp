#pragma once
// An action registry: a map from option id to the action that option triggers in a phase.
// Actions carry a name so that an action registered for several ids runs at most once per phase.

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "app_context.hpp"

namespace velmora {

template <typename Fn>
struct NamedAction {
    std::string name;
    Fn fn;
};

using StartupAction = NamedAction<std::function<void(AppContext&)>>;
using PreContentAction = NamedAction<std::function<bool(AppContext&)>>;
using ProContentAction = NamedAction<std::function<void(AppContext&, const ArgParam&)>>;
using PostContentAction = NamedAction<std::function<void(AppContext&)>>;

template <typename Action>
class Registry {
  public:
    /// Registers one action for several ids; a later registration for an id replaces the earlier.
    void add(std::initializer_list<int> ids, const Action& action) {
        for (int id : ids) actions_[id] = action;
    }
    const Action* find(int id) const {
        auto it = actions_.find(id);
        return it == actions_.end() ? nullptr : &it->second;
    }

  private:
    std::map<int, Action> actions_;
};

/// A registry that `fill` registers the actions of.
template <typename Action>
Registry<Action> filled_registry(void (*fill)(Registry<Action>&)) {
    Registry<Action> registry;
    fill(registry);
    return registry;
}

}  // namespace velmora
