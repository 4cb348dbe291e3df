// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/base_lock.h"

void CBaseCS::Lock()
{
    // Recursive: the owning thread may lock again without blocking itself.
    m_cs.lock();
}

void CBaseCS::Unlock()
{
    m_cs.unlock();
}
