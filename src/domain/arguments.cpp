/*
 * Keeps the active option pairs of a run in typed order, with an id lookup map kept in step with
 * them. reduce_list keeps only the first pair of each id that is_differentiable_arg rejects.
 * diff_list removes pairs by id, or one equal occurrence at a time for repeatable ids. add_args
 * and delete_args rebuild the list through these and set_args.
 */
#include "domain/arguments.hpp"

#include <algorithm>
#include <set>

#include "const/argconstants.hpp"

namespace velmora {

ArgList reduce_list(const ArgList& pairs) {
    ArgList out;
    std::set<int> seen;
    for (const ArgPair& p : pairs) {
        if (is_differentiable_arg(p.id)) {
            out.push_back(p);
        } else if (seen.insert(p.id).second) {
            out.push_back(p);
        }
    }
    return out;
}

ArgList diff_list(const ArgList& pairs, const ArgList& to_remove) {
    std::set<int> removed_ids;
    for (const ArgPair& p : to_remove) removed_ids.insert(p.id);
    ArgList out;
    for (const ArgPair& p : pairs) {
        // The first pass keeps repeatable pairs whatever their id. The second pass then erases
        // only the first equal occurrence per listed pair, so removing one of two identical
        // repeatable pairs leaves the other.
        if (removed_ids.count(p.id) == 0 || is_differentiable_arg(p.id)) out.push_back(p);
    }
    for (const ArgPair& r : to_remove) {
        if (!is_differentiable_arg(r.id)) continue;
        auto it = std::find(out.begin(), out.end(), r);
        if (it != out.end()) out.erase(it);
    }
    return out;
}

void Arguments::set_args(const ArgList& pairs) {
    args_ = reduce_list(pairs);
    // This only adds ids to args_id_, which is why add_args and delete_args clear the map before
    // calling it.
    for (const ArgPair& p : args_) args_id_[p.id] = true;
}

void Arguments::add_args(const ArgList& pairs) {
    args_id_.clear();
    ArgList all = args_;
    all.insert(all.end(), pairs.begin(), pairs.end());
    set_args(all);
}

void Arguments::delete_args(const ArgList& pairs) {
    args_id_.clear();
    set_args(diff_list(args_, pairs));
}

std::optional<ArgPair> Arguments::find_first(int id1, int id2, bool is_first) const {
    // Nothing is returned when id1 is inactive and id2 is inactive or is_first is set. Otherwise
    // the earlier of the two in typed order wins, except that with is_first an id2 found first
    // yields nothing.
    if (!(*this)[id1] && (!(*this)[id2] || is_first)) return std::nullopt;
    for (const ArgPair& p : args_) {
        if (p.id == id1) return p;
        if (p.id == id2) {
            if (is_first) return std::nullopt;
            return p;
        }
    }
    return std::nullopt;
}

std::string Arguments::typed_form(int id) const {
    for (const ArgPair& p : args_) {
        if (p.id == id) {
            // Only a string parameter is a typed word; a Slice or ReplaceParam gives empty, like
            // an inactive id.
            if (const auto* s = std::get_if<std::string>(&p.param)) return *s;
            return "";
        }
    }
    return "";
}

}  // namespace velmora
