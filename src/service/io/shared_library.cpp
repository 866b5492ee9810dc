/*
 * Opens a library once, at construction, and looks up its functions by name. Every failure,
 * whether at opening or at lookup, goes through fail, which throws a runtime_error naming the
 * library, what needs it and which package provides it.
 */
#include "service/io/shared_library.hpp"

#include <stdexcept>
#include <utility>

namespace velmora {

SharedLibrary::SharedLibrary(std::string file, std::string short_name, std::string purpose,
                             std::string package)
    : file_(std::move(file)),
      short_name_(std::move(short_name)),
      purpose_(std::move(purpose)),
      package_(std::move(package)) {
    // RTLD_NOW resolves every symbol while opening, so unresolved dependencies fail here and not
    // at a later call. RTLD_LOCAL keeps the library's symbols out of later symbol resolution.
    handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        fail(reason != nullptr ? reason : "dlopen failed");
    }
}

void* SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    // Only a null result counts as missing, so a symbol whose value is itself null would also be
    // reported here.
    if (found == nullptr) fail(file_ + " has no function " + name);
    return found;
}

void SharedLibrary::fail(const std::string& reason) const {
    throw std::runtime_error(short_name_ + " is needed for " + purpose_ +
                             " and could not be loaded (" + reason + "); install " + file_ +
                             " (Debian package " + package_ + ")");
}

}  // namespace velmora
