// SPDX-License-Identifier: GPL-3.0-or-later
// Output that a test reads line by line while a command still writes it,
// from another thread (a watch that runs until stopped).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

class LineSink final : public std::streambuf {
public:
    // The complete lines so far once there are at least count of them, or
    // whatever there is after the timeout.
    std::vector<std::string> WaitForLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_lock);
        m_grew.wait_for(lock, timeout, [&] { return LinesLocked().size() >= count; });
        return LinesLocked();
    }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        {
            std::lock_guard lock(m_lock);
            m_text.append(s, static_cast<size_t>(n));
        }
        m_grew.notify_all();
        return n;
    }

private:
    std::vector<std::string> LinesLocked() const
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = m_text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(m_text.substr(start, end - start));
        return lines;
    }

    std::mutex m_lock;
    std::condition_variable m_grew;
    std::string m_text;
};
