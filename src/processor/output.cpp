#include "processor/output.hpp"

#include "service/helper/output.hpp"
namespace velmora {
bool print_file(AppContext& ctx, std::vector<std::string>*, long long) {
    const ContentBuffer& c = ctx.content;
    for (std::size_t i = 0; i < c.size(); ++i) {
        out().write(c.prefixes[i]);
        out().write(c.lines[i]);
        out().write(c.suffixes[i]);
        out().put('\n');
    }
    return false;
}
}  // namespace velmora
