/*
 * Keeps cache entries in a list ordered from most to least recently used, plus a hash map from
 * each key to its list node, so lookups and reorders take constant time. get and put splice the
 * touched node to the front, and put drops the back node once the size passes the capacity.
 * CacheRegistry holds functions that produce a CacheInfo for a report. A cache appears in the
 * report only if something passes its info to add.
 */
#pragma once
// A small least-recently-used cache with hit and miss counts; the debug report lists every cache
// that registered itself under its function's name.

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

// maxsize is the capacity and currsize the number of entries held when the snapshot was taken.
struct CacheInfo {
    std::string name;
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t maxsize = 0;
    std::size_t currsize = 0;
};

/// Caches reported by the debug report, in registration order.
class CacheRegistry {
public:
    using InfoFn = std::function<CacheInfo()>;
    static CacheRegistry& instance();
    void add(InfoFn fn) { fns_.push_back(std::move(fn)); }
    std::vector<CacheInfo> infos() const;

private:
    std::vector<InfoFn> fns_;
};

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
public:
    LruCache(std::string name, std::size_t capacity) : name_(std::move(name)), capacity_(capacity) {}

    /// The cached value, or nullptr (counting a hit or a miss).
    const Value* get(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            ++misses_;
            return nullptr;
        }
        ++hits_;
        // splice moves the node without copying it, and list iterators stay valid, so the map
        // entry needs no update.
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    const Value& put(const Key& key, Value value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
            return it->second->second;
        }
        // The new entry becomes the most recent. The map key is copied from the node just created,
        // and the map stores that node's iterator.
        order_.emplace_front(key, std::move(value));
        index_.emplace(order_.front().first, order_.begin());
        // Evicts after inserting. With capacity 2 holding A and B (B more recent), putting C
        // briefly holds three entries and then drops A.
        if (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second;
    }

    template <typename Compute>
    const Value& get_or_compute(const Key& key, Compute&& compute) {
        if (const Value* v = get(key)) return *v;
        // compute runs only on a miss, which get has already counted.
        return put(key, compute());
    }

    void clear() {
        order_.clear();
        index_.clear();
        // clear also resets the hit and miss counts.
        hits_ = 0;
        misses_ = 0;
    }

    CacheInfo info() const { return {name_, hits_, misses_, capacity_, order_.size()}; }

private:
    std::string name_;
    std::size_t capacity_;
    std::size_t hits_ = 0;
    std::size_t misses_ = 0;
    std::list<std::pair<Key, Value>> order_;
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash> index_;
};

}  // namespace velmora
