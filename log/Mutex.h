// SPDX-License-Identifier: MIT

#pragma once

#include <mutex>

namespace korvane {

// A process-local lock that the thread holding it may take again.
class Mutex
{
public:
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

// Holds a lock for the rest of its scope, however that scope is left.
template <class M>
class ScopedLock
{
public:
    explicit ScopedLock(M &mutex) : mutex(mutex) { mutex.Lock(); }
    ~ScopedLock() { mutex.Unlock(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    M &mutex;
};

} // namespace korvane
