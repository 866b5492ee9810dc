/*
 * Converts the values of a saved view to and from JSON. Positions become two-integer arrays,
 * commits objects of five strings, bytes base64 text and UTF-32 text UTF-8. Reading goes through
 * get, which turns every missing field and every nlohmann type error into InvalidViewState, so a
 * loader has to catch only that one kind.
 */
#include "fullscreen/background/state_fields.hpp"

#include "persistence/view_state.hpp"
#include "service/format/base64.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

void to_json(nlohmann::json& j, const Position& p) { j = nlohmann::json::array({p.row, p.col}); }

void from_json(const nlohmann::json& j, Position& p) {
    // A position must be exactly [row, col] of integers: [3, 7] gives row 3 and column 7, while
    // [3.5, 7] or [3] is rejected.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer()) {
        throw InvalidViewState("a position is not two integers");
    }
    p = Position(j[0].get<long long>(), j[1].get<long long>());
}

void to_json(nlohmann::json& j, const CommitRecord& c) {
    j = {{"hash", c.hash},
         {"date", c.date},
         {"author", c.author},
         {"message", c.message},
         {"file_path", c.file_path}};
}

void from_json(const nlohmann::json& j, CommitRecord& c) {
    // Each field goes through get, so a commit that lacks any one of the five fields fails as a
    // whole.
    c.hash = state_fields::get<std::string>(j, "hash");
    c.date = state_fields::get<std::string>(j, "date");
    c.author = state_fields::get<std::string>(j, "author");
    c.message = state_fields::get<std::string>(j, "message");
    c.file_path = state_fields::get<std::string>(j, "file_path");
}

namespace state_fields {

nlohmann::json bytes(std::string_view data) { return encode_base64(data); }

std::string bytes_of(const nlohmann::json& j) {
    // Only the JSON type is checked here, before decoding.
    if (!j.is_string()) throw InvalidViewState("bytes are not a base64 text");
    return decode_base64(j.get_ref<const std::string&>());
}

nlohmann::json text(std::u32string_view data) { return to_utf8(data); }

std::u32string text_of(const nlohmann::json& j) {
    if (!j.is_string()) throw InvalidViewState("a text is not a string");
    return to_u32(j.get_ref<const std::string&>());
}

template <typename T>
T get(const nlohmann::json& state, const char* key) {
    // A state that is not an object is reported as a missing field too, before at() could throw on
    // it.
    if (!state.is_object() || !state.contains(key)) {
        throw InvalidViewState(std::string("missing field '") + key + "'");
    }
    try {
        return state.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw InvalidViewState(std::string("field '") + key + "' has the wrong type");
    }
}

// These are the types that get is defined for; because its body lives only in this file, a get of
// any other type fails to link.
template std::string get<std::string>(const nlohmann::json&, const char*);
template bool get<bool>(const nlohmann::json&, const char*);
template int get<int>(const nlohmann::json&, const char*);
template long long get<long long>(const nlohmann::json&, const char*);
template double get<double>(const nlohmann::json&, const char*);
template std::size_t get<std::size_t>(const nlohmann::json&, const char*);
template Position get<Position>(const nlohmann::json&, const char*);
template CommitRecord get<CommitRecord>(const nlohmann::json&, const char*);
template std::vector<FileEntry> get<std::vector<FileEntry>>(const nlohmann::json&, const char*);
template std::vector<std::string> get<std::vector<std::string>>(const nlohmann::json&, const char*);
template nlohmann::json get<nlohmann::json>(const nlohmann::json&, const char*);

}  // namespace state_fields

}  // namespace velmora
