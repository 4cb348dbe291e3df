// SPDX-License-Identifier: GPL-3.0-or-later
// A lock interface and its recursive implementation, embedded by value in
// objects whose counters are shared with other threads.
#pragma once

#include <mutex>

class IBaseLock {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    // Never destroyed through the interface.
    ~IBaseLock() = default;
};

// Recursive: the holder may lock again and must unlock as often as it locked.
class CBaseCS final : public IBaseLock {
public:
    void Lock() override;
    void Unlock() override;

private:
    std::recursive_mutex m_cs;
};
