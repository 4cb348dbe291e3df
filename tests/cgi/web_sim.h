// SPDX-License-Identifier: GPL-3.0-or-later
// Simulated cameras with web servers, and a firmware-information server, for
// the CGI tests inside the private network. Camera K listens on 127.0.1.K:80.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "camera_simulator.h"

inline std::vector<camsim::SimCamera> WebCameras(size_t count)
{
    std::vector<camsim::SimCamera> cameras;
    for (size_t k = 1; k <= count; ++k)
        cameras.push_back(camsim::DefaultCamera(k));
    return cameras;
}

class WebSim {
public:
    // discoveryPort 0: discovery answers on a port nobody searches, so only
    // the web servers are reached.
    WebSim(std::vector<camsim::SimCamera> cameras, IClock* clock = nullptr,
           camsim::FirmwareServerOptions firmware = {}, uint16_t discoveryPort = 0)
    {
        camsim::SimulatorOptions options;
        options.port = discoveryPort;
        options.http = true;
        options.clock = clock;
        firmware.enabled = true;
        firmware.address = "127.0.0.250";
        firmware.port = 0;
        options.firmware = firmware;
        m_sim = std::make_unique<camsim::CameraSimulator>(std::move(cameras), options);
        std::string why;
        m_started = m_sim->Start(&why);
        EXPECT_TRUE(m_started) << why;
    }
    ~WebSim() { m_sim->Stop(); }

    bool Started() const { return m_started; }
    camsim::SimCamera Camera(size_t k) { return m_sim->Cameras().Get(k - 1); }
    template <typename Fn>
    void Change(size_t k, Fn&& fn)
    {
        m_sim->Cameras().Locked([&](std::vector<camsim::SimCamera>& cameras) { fn(cameras[k - 1]); });
    }
    std::string FirmwareBase() const { return "http://127.0.0.250:" + std::to_string(m_sim->FirmwarePort()) + "/"; }
    camsim::CameraSimulator& Sim() { return *m_sim; }

private:
    std::unique_ptr<camsim::CameraSimulator> m_sim;
    bool m_started = false;
};

// A file of size bytes (a repeating pattern) under the temporary folder,
// removed with the object.
class TempFile {
public:
    explicit TempFile(size_t size, const std::string& name = "fw.bin")
    {
        char folder[] = "/tmp/vistrel-cgi-XXXXXX";
        m_folder = mkdtemp(folder) ? folder : "/tmp";
        m_path = m_folder + "/" + name;
        std::ofstream out(m_path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) {
            const char byte = static_cast<char>((i * 7 + i / 251) & 0xFF);
            m_bytes.push_back(static_cast<uint8_t>(byte));
            out.put(byte);
        }
    }
    ~TempFile()
    {
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    const std::string& Path() const { return m_path; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::string m_folder;
    std::string m_path;
    std::vector<uint8_t> m_bytes;
};
