// SPDX-License-Identifier: MIT

#pragma once

#include <atomic>
#include <mutex>

namespace korvane {

// At most one T at a time, made on first use (from any thread) and ended by
// Destroy(). Whoever calls Destroy() must know that no other thread still
// uses the instance.
template <class T>
class CSingleton
{
public:
    static T *Instance()
    {
        if (T *existing = instance.load(std::memory_order_acquire))
            return existing;
        const std::lock_guard<std::mutex> lock(creation);
        T *existing = instance.load(std::memory_order_relaxed);
        if (!existing) {
            existing = new T;
            instance.store(existing, std::memory_order_release);
        }
        return existing;
    }

    static void Destroy()
    {
        const std::lock_guard<std::mutex> lock(creation);
        delete instance.exchange(nullptr, std::memory_order_acq_rel);
    }

    CSingleton(const CSingleton &) = delete;
    CSingleton &operator=(const CSingleton &) = delete;

protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;

private:
    static inline std::atomic<T *> instance{nullptr};
    static inline std::mutex creation;
};

} // namespace korvane
