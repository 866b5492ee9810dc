#pragma once
// Whether a setting's stored text is a value it takes, and the help line that says which are.

#include <string_view>

#include "const/defaultconstants.hpp"

namespace velmora {

/// A validator: given the value and the help flag, logs one help line (and returns false) when
/// asked for help, else returns whether the value is valid.
using Validator = bool (*)(std::string_view value, bool show_help);

bool validator_string(std::string_view value, bool show_help = false);
bool validator_int(std::string_view value, bool show_help = false);
bool validator_int_pos(std::string_view value, bool show_help = false);
bool validator_bool(std::string_view value, bool show_help = false);
bool validator_encoding(std::string_view value, bool show_help = false);

/// The validator of the setting `key`.
Validator dkw_validator(DKW key);

}  // namespace velmora
