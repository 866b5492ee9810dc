#pragma once
// Libraries opened with dlopen on first use instead of being linked in: they are needed by few
// runs, and linking them costs every run their loading, relocation and initialisation.

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace velmora {

/// A library opened for the rest of the process (never closed: such libraries keep global
/// state until the process ends). Failures throw std::runtime_error with a message that says
/// what needs the library, what went wrong and which Debian package to install:
/// "<short name> is needed for <purpose> and could not be loaded (<reason>); install <file>
/// (Debian package <package>)".
class SharedLibrary {
  public:
    SharedLibrary(std::string file, std::string short_name, std::string purpose,
                  std::string package);

    /// Looks `name` up and stores it, as the function type of `slot`, in `slot`.
    template <typename Function>
    void resolve(const char* name, Function& slot) const {
        slot = reinterpret_cast<Function>(symbol(name));
    }

  private:
    void* symbol(const char* name) const;
    [[noreturn]] void fail(const std::string& reason) const;

    std::string file_;
    std::string short_name_;
    std::string purpose_;
    std::string package_;
    void* handle_ = nullptr;
};

/// What `load` gives (a library's table of functions), made by the first call that succeeds and
/// kept for the rest of the process; a call whose `load` throws leaves the next one to try again.
/// Each call site (each `Load` type) keeps its own.
template <typename Api, typename Load>
const Api& load_once(Load&& load) {
    static std::mutex lock;
    static Api api;
    static bool ready = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!ready) {
        api = load();
        ready = true;
    }
    return api;
}

}  // namespace velmora
