// SPDX-License-Identifier: GPL-3.0-or-later
// While one lives, no new thread of the process can start, as when the system
// is out of threads or memory: the default stack asked for each new thread is
// larger than any address space, so thread creation fails with EAGAIN.
#pragma once

#include <pthread.h>

#include <cstddef>

class FailingThreadStarts {
public:
    FailingThreadStarts()
    {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~FailingThreadStarts()
    {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    FailingThreadStarts(const FailingThreadStarts&) = delete;
    FailingThreadStarts& operator=(const FailingThreadStarts&) = delete;

private:
    pthread_attr_t m_saved;
};
