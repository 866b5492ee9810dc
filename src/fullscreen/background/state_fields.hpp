#pragma once
// The JSON form of the values the full-screen tools keep in a saved view: positions, commits,
// file lists, texts of UTF-32 characters and raw bytes. Reading checks every value's type; a
// missing or mistyped field is an InvalidViewState.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/position.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

void to_json(nlohmann::json& j, const Position& p);
void from_json(const nlohmann::json& j, Position& p);
void to_json(nlohmann::json& j, const CommitRecord& c);
void from_json(const nlohmann::json& j, CommitRecord& c);

namespace state_fields {

/// Raw bytes as base64 text.
nlohmann::json bytes(std::string_view data);
std::string bytes_of(const nlohmann::json& j);
/// A text of UTF-32 characters as UTF-8.
nlohmann::json text(std::u32string_view data);
std::u32string text_of(const nlohmann::json& j);

template <typename T>
nlohmann::json optional(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

/// The field `key` of `state` as a T; InvalidViewState when it is missing or mistyped.
template <typename T>
T get(const nlohmann::json& state, const char* key);

template <typename T>
std::optional<T> get_optional(const nlohmann::json& state, const char* key) {
    if (!state.contains(key) || state.at(key).is_null()) return std::nullopt;
    return get<T>(state, key);
}

/// Sets `field` from the field `key` of `state` when it is there (a saved setting).
template <typename T>
void take_if_present(const nlohmann::json& state, const char* key, T& field) {
    if (state.contains(key)) field = get<T>(state, key);
}

}  // namespace state_fields

}  // namespace velmora
