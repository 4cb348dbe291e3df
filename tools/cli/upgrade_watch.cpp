/*
 * Prints the progress of an upgrade job from a timer that calls Tick about once a second. The
 * static Tick passes control to OnTick on the watch given as user data. OnTick reads the engine's
 * end flag, advances the seconds counter and prints a time-stamped line whenever there is
 * something new. Once the job has ended, it stores the final status and sets the event that
 * WaitForEnd blocks on.
 */
#include "upgrade_watch.h"

#include <ctime>

#include "support/utf8_text.h"

namespace {

// A counted status is printed again every so many seconds.
constexpr int32_t kRepeatSeconds = 10;

// The format gives 21 characters, "YYYY-MM-DD HH:MM:SS: ", which fit the 32-byte buffer with the
// terminator. The trailing colon and space let the status name follow directly.
std::string TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S: ", &local);
    return text;
}

}  // namespace

bool IsCountedStatus(int32_t status)
{
    return status == UPGD_ST_WEBUI_SENDING || status == UPGD_ST_WEBUI_REBOOTING ||
           status == UPGD_ST_SYSFW_SENDING || status == UPGD_ST_SYSFW_REBOOTING;
}

int32_t UpgradeWatch::Tick(void* user)
{
    return static_cast<UpgradeWatch*>(user)->OnTick();
}

void UpgradeWatch::PrintLine(int32_t status, int32_t seconds)
{
    // A status with no name prints as "status" followed by its number.
    const char* name = UpgradeStatusName(status);
    m_out << TimeStamp() << (name ? name : "status") << " (" << status << ")";
    if (status == UPGD_ST_CURRENT_VER)
        m_out << ' ' << vistrel::PrintableText(m_engine.GetSysVer());
    else if (status == UPGD_ST_LATEST_VER)
        m_out << ' ' << vistrel::PrintableText(m_engine.GetLatestVer());
    if (IsCountedStatus(status))
        m_out << ' ' << seconds;
    m_out << '\n';
    m_out.flush();
}

int32_t UpgradeWatch::OnTick()
{
    // The end flag first: once it is seen, the status read after it is final.
    const bool ended = m_engine.IsWorkerDone();
    // The counter advances on every tick, whatever the status, and the repeat check below tests
    // its value.
    const int32_t seconds = m_engine.AddProgressTick();
    const int32_t status = m_engine.nStatus;
    // A line is printed on the first tick and on any change of status. A counted status that stays
    // the same is printed again when its seconds are a multiple of kRepeatSeconds, e.g. at 10, 20
    // and 30.
    if (!m_bPrinted || status != m_last || (IsCountedStatus(status) && seconds % kRepeatSeconds == 0))
        PrintLine(status, seconds);
    m_bPrinted = true;
    m_last = status;
    if (!ended)
        return 0;
    // The final status is stored before the event is set, so a thread woken in WaitForEnd reads it
    // through FinalStatus.
    m_final = status;
    m_ended.Set();
    return 1;
}
