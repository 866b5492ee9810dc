/*
 * Keeps one process-wide list of info functions. infos calls each one in registration order,
 * giving a current snapshot of every cache.
 */
#include "service/lru_cache.hpp"

namespace velmora {

CacheRegistry& CacheRegistry::instance() {
    static CacheRegistry registry;
    return registry;
}

std::vector<CacheInfo> CacheRegistry::infos() const {
    std::vector<CacheInfo> out;
    out.reserve(fns_.size());
    for (const auto& fn : fns_) out.push_back(fn());
    return out;
}

}  // namespace velmora
