// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated cameras and the lock that guards them. Every piece that serves
// the cameras (the discovery responder, any per-camera server) reads and
// changes them only through this list, so a change one makes the others see.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "sim_camera.h"

namespace camsim {

class CameraList {
public:
    explicit CameraList(std::vector<SimCamera> cameras) : m_cameras(std::move(cameras)) {}

    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;

    // The number of cameras never changes, so it needs no lock.
    size_t Size() const { return m_cameras.size(); }

    // A copy of camera i (from 0, below Size()), taken under the lock.
    SimCamera Get(size_t i) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_cameras[i];
    }

    // Runs fn(std::vector<SimCamera>&) with the lock held; fn must not block.
    template <typename Fn>
    decltype(auto) Locked(Fn&& fn)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return fn(m_cameras);
    }

private:
    mutable std::mutex m_lock;
    std::vector<SimCamera> m_cameras;
};

}  // namespace camsim
