#include "processor/pre_content_actions.hpp"

#include "const/argconstants.hpp"
#include "domain/errors.hpp"
#include "service/more.hpp"

namespace velmora {

namespace {

bool page_files_lazily(AppContext& ctx) {
    ErrorMode errors = ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) ? ErrorMode::IGNORE : ErrorMode::REPLACE;
    try {
        for (const File& file : ctx.u_files) {
            More pager;
            pager.lazy_load_file(file.path, ctx.arg_parser->file_encoding, errors);
            pager.step_through();
        }
    } catch (const ExitRequest&) {
        // quitting one pager leaves the remaining files unpaged
    }
    return true;
}

}  // namespace

void register_pre_content_actions(Registry<PreContentAction>& r) {
    r.add({ARGS_LESS}, {"_page_files_lazily", page_files_lazily});
}

}  // namespace velmora
