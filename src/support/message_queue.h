// SPDX-License-Identifier: GPL-3.0-or-later
// A thread's message queue: any thread posts, the owning thread takes at most
// one message at a time without waiting.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace vistrel {

template <class Message>
class MessageQueue {
public:
    void Post(Message message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
    }

    std::optional<Message> TakeOne()
    {
        std::lock_guard lock(m_mutex);
        if (m_messages.empty())
            return std::nullopt;
        Message message = std::move(m_messages.front());
        m_messages.pop_front();
        return message;
    }

    bool Empty()
    {
        std::lock_guard lock(m_mutex);
        return m_messages.empty();
    }

    // Drops whatever is left, releasing what the messages own.
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
    }

private:
    std::mutex m_mutex;
    std::deque<Message> m_messages;
};

}  // namespace vistrel
