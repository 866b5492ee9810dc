#pragma once
// The one catch around a tool's handling of a key. A failure while handling a key shows its
// message on the tool's error row and the tool keeps running; an interrupt or a request to
// leave the program still travels up and ends the tool.

#include <exception>
#include <string>

#include "domain/errors.hpp"
#include "service/status/logger.hpp"

namespace velmora {

/// Runs `handle`. False after a failure, whose message is then in `error_bar` and the debug log.
template <typename Handle>
bool guard_key(std::string& error_bar, Handle&& handle) {
    try {
        handle();
        return true;
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const ExitRequest&) {
        throw;
    } catch (const std::exception& e) {
        error_bar = e.what();
        logger.debug(e.what());
        return false;
    }
}

}  // namespace velmora
