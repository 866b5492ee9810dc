#pragma once
// The options active for a run, in the order the user typed them.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

/// A bound of a range or cut: an integer or absent. Values beyond the 64-bit range are clamped,
/// which behaves like "larger than any line count".
using Bound = std::optional<long long>;
/// (start, stop, step)
using Slice = std::array<Bound, 3>;
/// (text to replace, replacement text)
using ReplaceParam = std::pair<std::string, std::string>;

/// The parameter of an active option: the typed word, a cut, or a bracket replacement.
using ArgParam = std::variant<std::string, Slice, ReplaceParam>;

struct ArgPair {
    int id;
    ArgParam param;
    bool operator==(const ArgPair&) const = default;
};

using ArgList = std::vector<ArgPair>;

/// Keeps every repeatable pair and the first pair of every other id, in order.
ArgList reduce_list(const ArgList& pairs);
/// `pairs` without the ids of `to_remove`; repeatable pairs are removed one identical
/// occurrence each.
ArgList diff_list(const ArgList& pairs, const ArgList& to_remove);

class Arguments {
public:
    void set_args(const ArgList& pairs);
    void add_args(const ArgList& pairs);
    void delete_args(const ArgList& pairs);

    bool operator[](int id) const { return args_id_.count(id) != 0; }
    const ArgList& args() const { return args_; }
    ArgList::const_iterator begin() const { return args_.begin(); }
    ArgList::const_iterator end() const { return args_.end(); }
    std::size_t size() const { return args_.size(); }
    bool empty() const { return args_.empty(); }

    /// Decides between two rival options; see the option table's notes. Returns the chosen pair.
    std::optional<ArgPair> find_first(int id1, int id2, bool is_first = false) const;
    /// The typed word of the first active pair with this id (empty when inactive).
    std::string typed_form(int id) const;

private:
    ArgList args_;
    std::map<int, bool> args_id_;
};

}  // namespace velmora
