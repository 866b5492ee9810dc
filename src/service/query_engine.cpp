/*
 * Gives the query-engine functions pass-through bodies that return the line unchanged and ignore
 * every other argument.
 */
#include "service/query_engine.hpp"
namespace velmora {
const std::string& remove_ansi_codes_from_line(const std::string& line) { return line; }
std::string cut_line(const std::string& line, const Slice&, const std::string&) { return line; }
std::pair<std::string, std::string> replace_queries_in_line(const std::string& line, const std::vector<Query>&,
                                                            const std::vector<std::string>&, const ColorDic&) {
    return {line, line};
}
}  // namespace velmora
