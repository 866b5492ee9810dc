#pragma once
// A find query (literal text) or a match query (compiled pattern), with its ignore-case flag.

#include <memory>
#include <string>
#include <variant>

#include "service/query/regex.hpp"

namespace velmora {

struct Query {
    /// The literal text, or the compiled pattern.
    std::variant<std::string, std::shared_ptr<const Regex>> query;
    bool ignore_case = false;

    bool is_literal() const { return std::holds_alternative<std::string>(query); }
    const std::string& text() const { return std::get<std::string>(query); }
    const Regex& pattern() const { return *std::get<std::shared_ptr<const Regex>>(query); }
    /// Text queries equal by text and flag; pattern queries by pattern source and flag.
    bool operator==(const Query& other) const {
        if (ignore_case != other.ignore_case || is_literal() != other.is_literal()) return false;
        return is_literal() ? text() == other.text() : pattern().pattern() == other.pattern().pattern();
    }
};

}  // namespace velmora
