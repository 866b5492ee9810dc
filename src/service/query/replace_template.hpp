#pragma once
// Replacement templates of pattern queries: "\g<name>", "\g<number>", "\1" and "\12" insert
// groups; "\0" with up to two octal digits and three octal digits whose first is 1-7 give the
// character of that code; "\a" "\b" "\f" "\n" "\r" "\t" "\v" "\\" give control characters and
// the backslash; a backslash before any other ASCII letter is an error, before anything else it
// stays. A template is parsed once per pattern and expanded for every hit.

#include <string>
#include <string_view>
#include <vector>

#include "service/query/regex.hpp"

namespace velmora {

class ReplaceTemplate {
  public:
    /// Parses `replacement` for `pattern`. Throws VelmoraError ("re.error", or "IndexError" for an
    /// unknown group name) with the position of the fault, counted in characters.
    ReplaceTemplate(std::string_view replacement, const Regex& pattern);

    /// Appends the expansion for one match of the pattern in `subject`. A group that took no
    /// part in the match inserts nothing.
    void expand(const Regex::Match& match, std::string_view subject, std::string& out) const;

    /// True when the template holds no group reference (the expansion is always `literal`).
    bool is_literal() const {
        return parts_.size() <= 1 && (parts_.empty() || parts_[0].group < 0);
    }

  private:
    struct Part {
        std::string literal;
        int group = -1;  // -1: literal text
    };
    std::vector<Part> parts_;
};

}  // namespace velmora
