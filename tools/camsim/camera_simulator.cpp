// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_simulator.h"

namespace camsim {

namespace {

// Copies just the four fields the discovery responder takes from the simulator options.
ResponderOptions ResponderPart(const SimulatorOptions& options)
{
    ResponderOptions part;
    part.jitterMs = options.jitterMs;
    part.misbehave = options.misbehave;
    part.seed = options.seed;
    part.foreignSetReplier = options.foreignSetReplier;
    return part;
}

}  // namespace

// Members are built in declaration order, so m_cameras exists before the responder, UDP and web
// parts that take references to it; m_web is always built, and m_bWeb only decides whether Start
// runs it.
CameraSimulator::CameraSimulator(std::vector<SimCamera> cameras, const SimulatorOptions& options)
    : m_cameras(std::move(cameras)),
      m_responder(m_cameras, ResponderPart(options)),
      m_udp(m_responder, options),
      m_bWeb(options.http || options.firmware.enabled),
      m_web(m_cameras, options.http, options.firmware, options.clock ? *options.clock : SystemClock(), options.log)
{
}

bool CameraSimulator::Start(std::string* why)
{
    if (!m_udp.Start(why))
        return false;
    // If the web server fails, UDP is stopped again, so a failed Start leaves nothing running.
    if (m_bWeb && !m_web.Start(why)) {
        m_udp.Stop();
        return false;
    }
    return true;
}

void CameraSimulator::Stop()
{
    // Stops in the reverse order of Start; m_web.Stop runs even when the web server was never
    // started.
    m_web.Stop();
    m_udp.Stop();
}

SimulatorCounters CameraSimulator::Counters() const
{
    SimulatorCounters counters;
    counters.searches = m_responder.Searches();
    counters.setRequests = m_responder.SetRequests();
    counters.ignored = m_responder.Ignored();
    counters.repliesSent = m_udp.RepliesSent();
    counters.junkSent = m_udp.JunkSent();
    counters.sendErrors = m_udp.SendErrors();
    return counters;
}

}  // namespace camsim
