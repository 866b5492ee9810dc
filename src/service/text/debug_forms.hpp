#pragma once
// Display forms of values in debug output: lists in square brackets with ", ", tuples in
// parentheses, texts quoted, absent values as None and booleans as True/False.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/arguments.hpp"

namespace velmora::debug_forms {

std::string text(std::string_view s);
std::string boolean(bool b);
std::string bound(const Bound& b);
std::string number(double d);
std::string param(const ArgParam& p);
std::string texts(const std::vector<std::string>& items);

/// Joins already formatted items into "[a, b]".
std::string list(const std::vector<std::string>& items);
/// Joins already formatted items into "(a, b)" ("(a,)" for one item).
std::string tuple(const std::vector<std::string>& items);

}  // namespace velmora::debug_forms
