// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the window's calls to ONVIF device services off the interface thread
// and hands each result back on it. Closing the window aborts the calls that
// still run and waits for their threads.
#pragma once

#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "app/onvif_change.h"
#include "onvif/device_client.h"
#include "onvif/device_settings.h"

struct OnvifAccount {
    std::string user;
    std::string password;
};

class OnvifWorker final : public QObject {
    Q_OBJECT

public:
    using ReadDone = std::function<void(const onvif::OnvifResult&, const onvif::NetworkSettings&)>;
    using ApplyDone = std::function<void(const onvif::OnvifResult&, bool rebooted)>;

    explicit OnvifWorker(QObject* parent = nullptr) : QObject(parent) {}
    ~OnvifWorker() override;

    // The camera's network settings; done runs on this object's thread.
    void ReadSettings(const std::string& xaddr, const OnvifAccount& account, ReadDone done);
    // The plan's calls (and the restart it needs); done as above.
    void Apply(const std::string& xaddr, const OnvifAccount& account, OnvifChangePlan plan, ApplyDone done);

    // Calls still running; for tests.
    int Running() const;

private:
    struct Job {
        std::shared_ptr<onvif::DeviceClient> client;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void Start(const std::string& xaddr, const OnvifAccount& account,
               std::function<std::function<void()>(onvif::DeviceClient&)> work);
    void JoinFinished();

    std::list<Job> m_jobs;
};
