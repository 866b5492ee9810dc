#include "entry.hpp"

#include "domain/app_context.hpp"
#include "service/helper/interrupt.hpp"
#include "service/helper/logger.hpp"
#include "service/helper/output.hpp"

namespace velmora {

int entry_point(int argc, char** argv) {
    install_interrupt_handler();
    create_app_context();
    app_context().sys_args.assign(argv, argv + argc);
    out().flush();
    return 0;
}

int repl_entry_point(int argc, char** argv) { return entry_point(argc, argv); }

}  // namespace velmora
