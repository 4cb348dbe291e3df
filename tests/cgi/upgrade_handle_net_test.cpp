// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade engine end to end against a simulated camera and firmware server,
// on a clock 200 times faster than real time shared with the simulator: the
// status sequence of smart and direct jobs, the confirmation, the failures and
// an abort during the restart wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "cgi/upgrade_handle.h"
#include "common/fake_trace_viewer.h"
#include "support/scaled_clock.h"
#include "web_sim.h"

namespace {

constexpr uint32_t kScale = 200;
const char* const kVersion = "48.53.210.12";
const char* const kNextVersion = "48.53.210.13";

class StatusLog {
public:
    static void Observe(int32_t status, void* user)
    {
        auto* self = static_cast<StatusLog*>(user);
        std::lock_guard lock(self->m_lock);
        self->m_statuses.push_back(status);
        if (self->abortOn != 0 && status == self->abortOn)
            self->engine->AbortWork();
        if (self->slowDownOn != 0 && status == self->slowDownOn)
            self->clock->SetScale(self->slowScale);
    }
    std::vector<int32_t> Statuses()
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }

    int32_t abortOn = 0;
    CUpgradeHandle* engine = nullptr;
    int32_t slowDownOn = 0;
    uint32_t slowScale = 1;
    ScaledClock* clock = nullptr;

private:
    std::mutex m_lock;
    std::vector<int32_t> m_statuses;
};

// Answers the engine's question at once, from the worker, as a user who
// knows beforehand would.
struct Confirm {
    static void Ask(void* user)
    {
        auto* self = static_cast<Confirm*>(user);
        ++self->calls;
        self->engine->AnswerConfirmation(self->decline == 0);
    }
    CUpgradeHandle* engine = nullptr;
    int32_t decline = 1;
    int calls = 0;
};

class UpgradeHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto cameras = WebCameras(1);
        PutFieldText(cameras[0].record.szVersion, kVersion);
        cameras[0].restartMs = 10000;
        cameras[0].httpMisbehave = camsim::HttpMisbehaviour::None;
        cameraSetup(cameras[0]);
        sim = std::make_unique<WebSim>(std::move(cameras), &clock, firmware);
        ASSERT_TRUE(sim->Started());
        engine = std::make_unique<CUpgradeHandle>(sim->FirmwareBase(), clock);
        log.engine = engine.get();
        engine->SetStatusObserver(&StatusLog::Observe, &log);

        CameraConnInfo conn{};
        PutConnText(conn.szHost, "127.0.1.1");
        conn.nPort = 80;
        PutConnText(conn.szUser, "admin");
        engine->SetConnInfo(conn);
        task = UpgradeTaskInfo{};
        PutConnText(task.szVersion, kVersion);
    }

    void Smart()
    {
        task.bSystemFirmware = 1;
        task.nMode = UPGD_MODE_SMART;
        task.nSource = UPGD_SOURCE_CAMERA_DOWNLOAD;
    }

    // Runs one job to its end and returns its final status.
    int32_t Run()
    {
        engine->SetTaskInfo(task);
        engine->nStatus = UPGD_ST_BEGIN;
        engine->ClearAbort();
        EXPECT_TRUE(engine->InitUpgradeThread());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!engine->IsWorkerDone() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(engine->IsWorkerDone());
        engine->ReleaseUpgradeThread();
        return engine->nStatus;
    }

    ScaledClock clock{kScale};
    std::function<void(camsim::SimCamera&)> cameraSetup = [](camsim::SimCamera&) {};
    camsim::FirmwareServerOptions firmware;
    std::unique_ptr<WebSim> sim;
    std::unique_ptr<CUpgradeHandle> engine;
    StatusLog log;
    UpgradeTaskInfo task{};
};

using Statuses = std::vector<int32_t>;

TEST_F(UpgradeHandleTest, SmartUpgradeRunsTheWholeTimeline)
{
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 10, 29, 31, 35, 36, 38}));
    EXPECT_EQ(engine->GetLatestVer(), kNextVersion);
    EXPECT_EQ(engine->GetSysVer(), kNextVersion);
    const camsim::SimCamera camera = sim->Camera(1);
    ASSERT_EQ(camera.downloads.size(), 1u);
    EXPECT_EQ(camera.downloads[0].server, "127.0.0.250");
    EXPECT_EQ(camera.downloads[0].port, "80");
    EXPECT_EQ(camera.downloads[0].file, std::string("/firmware/") + kVersion + "/" + kNextVersion + ".bin");
    EXPECT_EQ(camera.downloads[0].type, "0");
    EXPECT_EQ(std::string(FieldText(camera.record.szVersion)), kNextVersion);
    EXPECT_EQ(sim->Sim().FirmwareRequests(), 1u);
}

struct ConfirmCase {
    const char* name;
    bool setCallback;
    int32_t decline;
    Statuses expected;
    int calls;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ConfirmCase& c, std::ostream* os)
{
    *os << c.name;
}

class SmartConfirmTest : public UpgradeHandleTest, public testing::WithParamInterface<ConfirmCase> {
protected:
    void SetUp() override
    {
        // The server offers the version the camera already has.
        firmware.documents[kVersion] = std::string("{\"name\":\"") + kVersion +
                                       "\",\"download_server\":\"127.0.0.250\",\"download_file\":\"/f.bin\"}";
        cameraSetup = [](camsim::SimCamera& camera) { camera.newVersion = kVersion; };
        UpgradeHandleTest::SetUp();
    }
};

TEST_P(SmartConfirmTest, EqualVersionsAskOnlyWhenACallbackIsSet)
{
    const ConfirmCase& c = GetParam();
    Confirm confirm;
    confirm.engine = engine.get();
    confirm.decline = c.decline;
    if (c.setCallback)
        engine->SetConfirm(&Confirm::Ask, &confirm);
    Smart();
    Run();
    EXPECT_EQ(log.Statuses(), c.expected);
    EXPECT_EQ(confirm.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmartConfirmTest,
    testing::Values(ConfirmCase{"DeclinedEndsCancelled", true, 1, {-1, 10, 29, 31, 28}, 1},
                    // The camera comes back with the version it had: a re-flash, not an upgrade.
                    ConfirmCase{"AcceptedGoesOn", true, 0, {-1, 10, 29, 31, 35, 36, 42}, 1},
                    ConfirmCase{"NoCallbackGoesOn", false, 1, {-1, 10, 29, 31, 35, 36, 42}, 0}),
    [](const testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

TEST_F(UpgradeHandleTest, DirectUploadOfBothFilesRunsSystemThenWebUi)
{
    TempFile system(5000, "system.bin");
    TempFile webUi(3000, "webui.bin");
    task.nMode = UPGD_MODE_DIRECT;
    task.nSource = UPGD_SOURCE_UPLOAD;
    task.bSystemFirmware = 1;
    task.bWebUi = 1;
    PutConnText(task.szSystemFile, system.Path());
    PutConnText(task.szWebUiFile, webUi.Path());
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 35, 36, 32, 33, 38}));
    const camsim::SimCamera camera = sim->Camera(1);
    ASSERT_EQ(camera.uploads.size(), 2u);
    EXPECT_EQ(camera.uploads[0].cgi, "upgrade_firmware.cgi");
    EXPECT_EQ(camera.uploads[0].fileStart, system.Bytes());
    EXPECT_EQ(camera.uploads[1].cgi, "upgrade_htmls.cgi");
    EXPECT_EQ(camera.uploads[1].fileStart, webUi.Bytes());
}

TEST_F(UpgradeHandleTest, WebUiStepRunsAfterAFailedSystemStep)
{
    TempFile webUi(3000, "webui.bin");
    task.nMode = UPGD_MODE_DIRECT;
    task.nSource = UPGD_SOURCE_UPLOAD;
    task.bSystemFirmware = 1;
    task.bWebUi = 1;
    PutConnText(task.szSystemFile, "/nonexistent/system.bin");
    PutConnText(task.szWebUiFile, webUi.Path());
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 35, 37, 32, 33, 38}));
}

struct EndCase {
    const char* name;
    int32_t mode;
    int32_t source;
    bool system;
    Statuses expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpgradeEndTest : public UpgradeHandleTest, public testing::WithParamInterface<EndCase> {};

TEST_P(UpgradeEndTest, EndsWithoutAnyUpgradeRequest)
{
    const EndCase& c = GetParam();
    task.nMode = c.mode;
    task.nSource = c.source;
    task.bSystemFirmware = c.system ? 1 : 0;
    EXPECT_EQ(Run(), c.expected.back());
    EXPECT_EQ(log.Statuses(), c.expected);
    const camsim::SimCamera camera = sim->Camera(1);
    EXPECT_TRUE(camera.uploads.empty());
    EXPECT_TRUE(camera.downloads.empty());
    EXPECT_EQ(camera.restarts, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeEndTest,
    testing::Values(EndCase{"NeitherFlagSmartEndsAtLatestVersion", UPGD_MODE_SMART, 2, false, {-1, 10, 29, 31}},
                    EndCase{"NeitherFlagDirectEndsAtBegin", UPGD_MODE_DIRECT, 1, false, {-1}},
                    EndCase{"SourceThreeFailsWithoutRequest", UPGD_MODE_DIRECT, 3, true, {-1, 35, 37}}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(UpgradeHandleTest, CameraNeverComingBackEndsWithTheStatusRequestsFailure)
{
    sim->Change(1, [](camsim::SimCamera& camera) { camera.restartMs = camsim::RESTART_NEVER; });
    Smart();
    EXPECT_EQ(Run(), CGI_RET_CONNECT_FAILED);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 10, 29, 31, 35, 36, CGI_RET_CONNECT_FAILED}));
}

TEST_F(UpgradeHandleTest, CameraSilentIntoThePollingStillEndsDone)
{
    sim->Change(1, [](camsim::SimCamera& camera) { camera.restartMs = 80000; });
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(engine->GetSysVer(), kNextVersion);
}

// A status reply cut by a reset once gave a cut sys_ver and the job went on.
TEST_F(UpgradeHandleTest, StatusReplyCutByAResetEndsTheJob)
{
    sim->Change(1, [](camsim::SimCamera& camera) { camera.httpMisbehave = camsim::HttpMisbehaviour::ResetEarly; });
    Smart();
    EXPECT_EQ(Run(), CGI_RET_RECV_FAILED);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, CGI_RET_RECV_FAILED}));
    EXPECT_EQ(engine->GetSysVer(), "");
    EXPECT_TRUE(sim->Camera(1).downloads.empty());
}

// Counts, as they come, the transport's trace lines for a connection the
// camera refused: one per status request while it restarts.
class RefusedConnectionCounter {
public:
    RefusedConnectionCounter()
        : m_thread([this] {
              while (!m_stop) {
                  const auto line = m_viewer.Next(20);
                  if (line && line->text.find("m_nRetVal=7---") != std::string::npos)
                      ++m_count;
              }
          })
    {
    }
    ~RefusedConnectionCounter()
    {
        m_stop = true;
        m_thread.join();
    }
    // Lines still on their way are read before the count is taken.
    size_t Count()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return m_count;
    }

private:
    FakeViewer m_viewer{TRACE_VIEWER_PRIMARY};
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_count{0};
    std::thread m_thread;
};

// A restarting camera refuses connections at once; the status request used to
// be repeated at once too, hundreds of times a second.
TEST_F(UpgradeHandleTest, CameraBackWaitTriesAboutOnceASecond)
{
    constexpr uint32_t kSilentAfterWaitMs = 40000;
    sim->Change(1, [](camsim::SimCamera& camera) { camera.restartMs = 45000 + kSilentAfterWaitMs; });
    // The wait runs four times slower than the rest, so that a try without a
    // pause would show as many tries per clock second.
    log.clock = &clock;
    log.slowDownOn = UPGD_ST_SYSFW_REBOOTING;
    log.slowScale = 50;
    RefusedConnectionCounter refused;
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(engine->GetSysVer(), kNextVersion);
    const size_t tries = refused.Count();
    EXPECT_LE(tries, 2 * kSilentAfterWaitMs / 1000 + 2);
    // The count is real: the wait did meet a silent camera. (Sleeps that
    // overrun on a busy machine stretch the 45 s wait and shorten the silence.)
    EXPECT_GE(tries, 5u);
}

TEST_F(UpgradeHandleTest, AbortDuringRestartWaitEndsAtBeginWithoutAnotherRequest)
{
    sim->Change(1, [](camsim::SimCamera& camera) { camera.restartMs = camsim::RESTART_NEVER; });
    log.abortOn = UPGD_ST_SYSFW_REBOOTING;
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_BEGIN);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 10, 29, 31, 35, 36, -1}));
    EXPECT_EQ(sim->Camera(1).statusRequests, 1u);
}

struct FailureCase {
    const char* name;
    const char* host;
    const char* password;
    const char* document;  // for the camera's version; nullptr: the built one
    Statuses expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpgradeFailureTest : public UpgradeHandleTest, public testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override
    {
        if (GetParam().document)
            firmware.documents[kVersion] = GetParam().document;
        UpgradeHandleTest::SetUp();
    }
};

TEST_P(UpgradeFailureTest, EndsWithTheFailingCode)
{
    const FailureCase& c = GetParam();
    CameraConnInfo conn = engine->GetConnInfo();
    PutConnText(conn.szHost, c.host);
    PutConnText(conn.szPassword, c.password);
    engine->SetConnInfo(conn);
    Smart();
    EXPECT_EQ(Run(), c.expected.back());
    EXPECT_EQ(log.Statuses(), c.expected);
    EXPECT_TRUE(sim->Camera(1).downloads.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeFailureTest,
    testing::Values(FailureCase{"WrongPassword", "127.0.1.1", "secret", nullptr, {-1, CGI_RET_AUTH_FAILED}},
                    FailureCase{"NoCameraThere", "127.0.1.9", "", nullptr, {-1, CGI_RET_CONNECT_FAILED}},
                    FailureCase{"UnreadableDocument", "127.0.1.1", "", "no document here", {-1, 10, 29, 30}},
                    FailureCase{"DocumentTooLargeForItsBuffer", "127.0.1.1", "",
                                "{\"name\":\"1\",\"download_server\":\"s\",\"download_file\":\"/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.bin\"}",
                                {-1, 10, 29, 30}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

struct ServerTextCase {
    const char* name;
    const char* server;  // as written in the document, JSON escapes included
    const char* file;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ServerTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class UntrustedServerTextTest : public UpgradeHandleTest, public testing::WithParamInterface<ServerTextCase> {
protected:
    void SetUp() override
    {
        firmware.documents[kVersion] = std::string("{\"name\":\"") + kNextVersion + "\",\"download_server\":\"" +
                                       GetParam().server + "\",\"download_file\":\"" + GetParam().file + "\"}";
        UpgradeHandleTest::SetUp();
    }
};

// The document's texts once went into the camera's request line as they were,
// ahead of the account: line ends added header lines, a blank broke the line,
// '&' and '#' added parameters or cut off the credentials.
TEST_P(UntrustedServerTextTest, RefusedBeforeAnythingReachesTheCamera)
{
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_SERVER_FAILED);
    EXPECT_EQ(log.Statuses(), (Statuses{-1, 10, 29, 30}));
    const camsim::SimCamera camera = sim->Camera(1);
    EXPECT_TRUE(camera.downloads.empty());
    EXPECT_EQ(camera.authFailures, 0u);
    // The status request and the document, nothing more.
    EXPECT_EQ(sim->Sim().WebConnections(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedServerTextTest,
    testing::Values(ServerTextCase{"ServerWithLineEnd", R"(127.0.0.250\r\nX-Injected: 1)", "/f.bin"},
                    ServerTextCase{"ServerWithBareLineFeed", R"(127.0.0.250\nX: 1)", "/f.bin"},
                    ServerTextCase{"ServerWithBlank", "127.0.0.250 HTTP/1.0", "/f.bin"},
                    ServerTextCase{"FileWithAmpersand", "127.0.0.250", "/f.bin&user=x"},
                    ServerTextCase{"FileWithHash", "127.0.0.250", "/f.bin#"},
                    ServerTextCase{"FileWithTab", "127.0.0.250", R"(/f\t.bin)"},
                    ServerTextCase{"FileWithDelete", "127.0.0.250", R"(/f\u007f.bin)"},
                    ServerTextCase{"FileAboveAscii", "127.0.0.250", R"(/f\u00e9.bin)"},
                    ServerTextCase{"FileWithRawHighByte", "127.0.0.250", "/f\xC3\xA9.bin"}),
    [](const testing::TestParamInfo<ServerTextCase>& info) { return info.param.name; });

class PlainServerTextTest : public UpgradeHandleTest {
protected:
    void SetUp() override
    {
        firmware.documents[kVersion] =
            std::string("{\"name\":\"") + kNextVersion +
            R"(","download_server":"fw-1.example.com:8080","download_file":"/fw/v1.2_b+c~x:y=z%41.bin"})";
        UpgradeHandleTest::SetUp();
    }
};

TEST_F(PlainServerTextTest, ReachTheCameraUnchanged)
{
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    const camsim::SimCamera camera = sim->Camera(1);
    ASSERT_EQ(camera.downloads.size(), 1u);
    EXPECT_EQ(camera.downloads[0].target.rfind("/auto_download_file.cgi?server=fw-1.example.com:8080&port=80"
                                               "&file=/fw/v1.2_b+c~x:y=z%41.bin&type=0&user=admin&",
                                               0),
              0u)
        << camera.downloads[0].target;
}

// A path that does not fit the task's 255-byte field once reached the camera cut.
TEST_F(UpgradeHandleTest, OverlongUploadPathFailsWithoutUploading)
{
    task.nMode = UPGD_MODE_DIRECT;
    task.nSource = UPGD_SOURCE_UPLOAD;
    task.bSystemFirmware = 1;
    PutConnText(task.szSystemFile, "/tmp/" + std::string(300, 'a') + ".bin");
    EXPECT_EQ(Run(), UPGD_ST_SYSFW_FAILED);
    EXPECT_TRUE(sim->Camera(1).uploads.empty());
}

TEST_F(UpgradeHandleTest, PasswordWithBlankAndAmpersandReachesTheCameraWhole)
{
    sim->Change(1, [](camsim::SimCamera& camera) { PutFieldText(camera.record.szPassword, "a b&c#d"); });
    CameraConnInfo conn = engine->GetConnInfo();
    PutConnText(conn.szPassword, "a b&c#d");
    engine->SetConnInfo(conn);
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(sim->Camera(1).authFailures, 0u);
}

// How long a stop takes, from the call to the joined worker; printed, and
// checked only against a bound that catches a hang.
long long StopMs(CUpgradeHandle& engine)
{
    const auto start = std::chrono::steady_clock::now();
    engine.AbortWork();
    engine.ReleaseUpgradeThread();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Waits (real time, bounded) until pred holds.
template <typename Pred>
bool WaitFor(Pred pred)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A question nobody answers: the window's box is still open.
void AskWithoutAnswer(void* asked)
{
    ++*static_cast<std::atomic<int>*>(asked);
}

// The worker once blocked in the confirmation callback while the window that
// had to show the box was itself waiting in the stop for the worker.
TEST_F(SmartConfirmTest, StopWhileTheQuestionIsOpenEndsCancelled)
{
    std::atomic<int> asked{0};
    engine->SetConfirm(&AskWithoutAnswer, &asked);
    Smart();
    engine->SetTaskInfo(task);
    engine->ClearAbort();
    ASSERT_TRUE(engine->InitUpgradeThread());
    ASSERT_TRUE(WaitFor([&] { return engine->IsConfirmationPending(); }));
    const long long ms = StopMs(*engine);
    std::printf("stop while the confirmation is open: %lld ms\n", ms);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(engine->nStatus, UPGD_ST_CANCELLED);
    EXPECT_FALSE(engine->IsConfirmationPending());
    EXPECT_TRUE(sim->Camera(1).downloads.empty());
    // A late answer from a box closed after the stop changes nothing.
    engine->AnswerConfirmation(true);
    EXPECT_FALSE(engine->IsConfirmationPending());
}

class AnswerLaterTest : public SmartConfirmTest {};

// The answer arrives from another thread while the worker waits for it.
TEST_P(AnswerLaterTest, AnswerFromAnotherThreadDecides)
{
    const bool proceed = GetParam().decline == 0;
    std::atomic<int> asked{0};
    engine->SetConfirm(&AskWithoutAnswer, &asked);
    Smart();
    engine->SetTaskInfo(task);
    engine->ClearAbort();
    ASSERT_TRUE(engine->InitUpgradeThread());
    ASSERT_TRUE(WaitFor([&] { return engine->IsConfirmationPending(); }));
    engine->AnswerConfirmation(proceed);
    ASSERT_TRUE(WaitFor([&] { return engine->IsWorkerDone(); }));
    engine->ReleaseUpgradeThread();
    EXPECT_EQ(log.Statuses(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerLaterTest,
    testing::Values(ConfirmCase{"Cancel", true, 1, {-1, 10, 29, 31, 28}, 1},
                    ConfirmCase{"Ok", true, 0, {-1, 10, 29, 31, 35, 36, 42}, 1}),
    [](const testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

// A stop that comes before the question is not turned into a question.
TEST_F(SmartConfirmTest, StopBeforeTheQuestionAsksNothing)
{
    std::atomic<int> asked{0};
    engine->SetConfirm(&AskWithoutAnswer, &asked);
    log.abortOn = UPGD_ST_LATEST_VER;
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_CANCELLED);
    EXPECT_EQ(asked, 0);
}

// A resolver that answers only when told to, or with a fixed address.
class StagedResolver final : public IHostResolver {
public:
    explicit StagedResolver(const char* answer = nullptr) : m_answer(answer) {}
    bool Resolve(const std::string& host, in_addr* address) override
    {
        std::unique_lock guard(m_lock);
        m_hosts.push_back(host);
        m_changed.notify_all();
        if (m_answer)
            return inet_pton(AF_INET, m_answer, address) == 1;
        m_changed.wait(guard, [this] { return m_released; });
        return false;
    }
    void Release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<std::string> Hosts()
    {
        std::lock_guard guard(m_lock);
        return m_hosts;
    }

private:
    const char* m_answer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<std::string> m_hosts;
};

// The firmware-information server by name, looked up through a staged resolver.
class NamedServerTest : public UpgradeHandleTest {
protected:
    void UseResolver(std::shared_ptr<StagedResolver> resolver)
    {
        m_resolver = resolver;
        engine = std::make_unique<CUpgradeHandle>(
            "http://fw.vistrel.test:" + std::to_string(sim->Sim().FirmwarePort()) + "/", clock);
        log.engine = engine.get();
        engine->SetStatusObserver(&StatusLog::Observe, &log);
        CameraConnInfo conn{};
        PutConnText(conn.szHost, "127.0.1.1");
        conn.nPort = 80;
        PutConnText(conn.szUser, "admin");
        engine->SetConnInfo(conn);
        engine->SetResolver(resolver);
    }
    void TearDown() override
    {
        if (m_resolver)
            m_resolver->Release();
    }
    std::shared_ptr<StagedResolver> m_resolver;
};

TEST_F(NamedServerTest, NameResolvedThroughTheResolverReachesTheServer)
{
    UseResolver(std::make_shared<StagedResolver>("127.0.0.250"));
    Smart();
    EXPECT_EQ(Run(), UPGD_ST_DONE);
    EXPECT_EQ(m_resolver->Hosts(), std::vector<std::string>{"fw.vistrel.test"});
}

// getaddrinfo ignored the abort: on a site without working DNS a stop waited
// for the system resolver's whole time-out.
TEST_F(NamedServerTest, AbortDuringALookupThatNeverAnswers)
{
    UseResolver(std::make_shared<StagedResolver>());
    Smart();
    engine->SetTaskInfo(task);
    engine->ClearAbort();
    ASSERT_TRUE(engine->InitUpgradeThread());
    ASSERT_TRUE(WaitFor([&] { return !m_resolver->Hosts().empty(); }));
    const long long ms = StopMs(*engine);
    std::printf("stop during a name lookup that never answers: %lld ms\n", ms);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(engine->nStatus, UPGD_ST_SERVER_FAILED);
    EXPECT_TRUE(sim->Camera(1).downloads.empty());
}

// Without an abort the lookup ends with the request's time-out (5 s).
TEST_F(NamedServerTest, LookupThatNeverAnswersEndsWithTheRequestsTimeOut)
{
    UseResolver(std::make_shared<StagedResolver>());
    Smart();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), UPGD_ST_SERVER_FAILED);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(seconds.count(), 4);
    EXPECT_LT(seconds.count(), 20);
}

struct ComeBackCase {
    const char* name;
    bool smart;
    bool system;           // direct mode: system file, else web UI file
    const char* comesBack; // the camera's version after the restart
    int32_t expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ComeBackCase& c, std::ostream* os)
{
    *os << c.name;
}

class ComeBackVersionTest : public UpgradeHandleTest, public testing::WithParamInterface<ComeBackCase> {
protected:
    void SetUp() override
    {
        cameraSetup = [](camsim::SimCamera& camera) { camera.newVersion = GetParam().comesBack; };
        UpgradeHandleTest::SetUp();
    }
};

// The job once ended "completed" as soon as the camera answered, whatever
// version it came back with.
TEST_P(ComeBackVersionTest, JobEndsAsTheVersionAfterTheRestartSays)
{
    const ComeBackCase& c = GetParam();
    TempFile file(3000);
    if (c.smart) {
        Smart();
    } else {
        task.nMode = UPGD_MODE_DIRECT;
        task.nSource = UPGD_SOURCE_UPLOAD;
        (c.system ? task.bSystemFirmware : task.bWebUi) = 1;
        PutConnText(c.system ? task.szSystemFile : task.szWebUiFile, file.Path());
    }
    EXPECT_EQ(Run(), c.expected);
    EXPECT_EQ(engine->GetSysVer(), c.comesBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComeBackVersionTest,
    testing::Values(ComeBackCase{"SmartBackWithOldVersion", true, true, kVersion, UPGD_ST_VERSION_UNCHANGED},
                    ComeBackCase{"SmartBackWithAnotherThanLatest", true, true, "48.53.210.99", UPGD_ST_VERSION_UNCHANGED},
                    ComeBackCase{"SmartBackWithLatest", true, true, kNextVersion, UPGD_ST_DONE},
                    // The program cannot know the file's version: the same one again is its own outcome.
                    ComeBackCase{"SystemFileBackWithOldVersion", false, true, kVersion, UPGD_ST_SAME_VERSION},
                    ComeBackCase{"SystemFileBackWithAnyOther", false, true, "1.0", UPGD_ST_DONE},
                    ComeBackCase{"WebUiFileBackWithOldVersion", false, false, kVersion, UPGD_ST_DONE}),
    [](const testing::TestParamInfo<ComeBackCase>& info) { return info.param.name; });

}  // namespace
