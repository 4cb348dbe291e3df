// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/real_web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so the server gets the test process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The scripts and configurations, copied with @NAMES@ filled in.
const char* const kSourceFolder = VISTREL_REAL_WEB_DIR;

constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStopLimit = std::chrono::seconds(2);

// Always returns false, so callers can write return Fail(...); a null why only drops the text.
bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

// lighttpd lives in /usr/sbin, which a user's PATH may lack.
std::string FindProgram(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fixed folders come after PATH, so a program found through PATH wins; an empty PATH entry
    // means the current folder.
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty text.
    text << in.rdbuf();
    return text.str();
}

bool WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // True only if the write and the flush both succeeded.
    return static_cast<bool>(out.flush());
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains from, such as
    // "x@A@x" for "@A@", does not loop.
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

const char* StatusModeName(StatusMode mode)
{
    switch (mode) {
    case StatusMode::Pieces: return "pieces";
    case StatusMode::NoVersion: return "no-version";
    case StatusMode::Status500: return "status-500";
    case StatusMode::Fail: return "fail";
    case StatusMode::Normal: break;
    }
    // Normal and any value not listed are written as "normal".
    return "normal";
}

}  // namespace

const char* RealServerName(RealServerKind kind)
{
    // Every kind other than Lighttpd is named busybox httpd.
    return kind == RealServerKind::Lighttpd ? "lighttpd" : "busybox httpd";
}

// An empty result means the program was found; otherwise the result is the reason for skipping.
std::string RealServerMissing(RealServerKind kind)
{
    if (kind == RealServerKind::Lighttpd) {
        if (FindProgram("lighttpd").empty())
            return "lighttpd is not installed (Debian package lighttpd)";
        return {};
    }
    if (FindProgram("busybox").empty())
        return "busybox is not installed (Debian package busybox)";
    return {};
}

RealWebServer::RealWebServer(RealServerKind kind, std::string address, uint16_t port)
    : m_kind(kind), m_address(std::move(address)), m_port(port)
{
}

RealWebServer::~RealWebServer()
{
    // Stops the server before the folder is removed.
    Stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

std::string RealWebServer::BaseUrl() const
{
    return "http://" + m_address + (m_port == 80 ? std::string() : ":" + std::to_string(m_port)) + "/";
}

bool RealWebServer::InstallFiles(std::string* why)
{
    char folder[] = "/tmp/vistrel-web-XXXXXX";
    if (!mkdtemp(folder))
        return Fail(why, std::string("mkdtemp: ") + std::strerror(errno));
    m_folder = folder;
    const fs::path www = m_folder + "/www";
    std::error_code error;
    // The error code is reused, and the directory iterator resets it on success, so only a failure
    // to read the source folder reaches the check below.
    for (const char* sub : {"/www", "/state", "/log"})
        fs::create_directory(m_folder + sub, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceFolder, error)) {
        std::string text = ReadAll(entry.path());
        ReplaceAll(&text, "@STATE@", m_folder + "/state");
        ReplaceAll(&text, "@DOCROOT@", www.string());
        ReplaceAll(&text, "@LOGDIR@", m_folder + "/log");
        ReplaceAll(&text, "@ADDRESS@", m_address);
        ReplaceAll(&text, "@PORT@", std::to_string(m_port));
        // Every source file lands flat in www and is made executable, so the CGI scripts can run.
        const fs::path target = www / entry.path().filename();
        if (!WriteAll(target, text))
            return Fail(why, "cannot write " + target.string());
        chmod(target.c_str(), 0755);
    }
    if (error)
        return Fail(why, std::string("cannot read ") + kSourceFolder + ": " + error.message());
    SetAccount("admin", "");
    SetVersion("1.2.3.4");
    SetNextVersion("");
    SetStatusMode(StatusMode::Normal);
    return true;
}

bool RealWebServer::Start(std::string* why)
{
    const std::string missing = RealServerMissing(m_kind);
    if (!missing.empty())
        return Fail(why, missing);
    // A positive pid means a child started by this object that has not been reaped.
    if (m_pid > 0)
        return Fail(why, "already running");
    // Files are installed only once, so a later Start reuses the same folder and its state files.
    if (m_folder.empty() && !InstallFiles(why))
        return false;
    const std::string www = m_folder + "/www";
    std::vector<std::string> args;
    if (m_kind == RealServerKind::Lighttpd) {
        // -D keeps lighttpd in the foreground, as -f does for busybox httpd, so the spawned pid is
        // the server itself and Stop can signal and reap it.
        args = {FindProgram("lighttpd"), "-D", "-f", www + "/lighttpd.conf"};
    } else {
        args = {FindProgram("busybox"), "httpd", "-f", "-p", m_address + ":" + std::to_string(m_port),
                "-h", www, "-c", www + "/busybox-httpd.conf"};
    }
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive until posix_spawn returns.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string logPath = m_folder + "/log/output.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr is duplicated after stdout is opened, so both streams append to output.log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_pid = -1;
        return Fail(why, args[0] + ": " + std::strerror(spawned));
    }
    if (!WaitAccepting(why)) {
        // Kills and reaps a server that started but never accepted a connection.
        Stop();
        return false;
    }
    return true;
}

bool RealWebServer::WaitAccepting(std::string* why)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    if (inet_pton(AF_INET, m_address.c_str(), &to.sin_addr) != 1)
        return Fail(why, "\"" + m_address + "\" is not an IPv4 address");
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that has already exited is reaped here, and its log goes into the reason.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return Fail(why, std::string(RealServerName(m_kind)) + " ended at start: " + ServerLog());
        }
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A fresh socket is used for each attempt; attempts repeat every 10 ms until the 5-second
        // limit.
        const bool connected = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        if (fd >= 0)
            close(fd);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Fail(why, std::string(RealServerName(m_kind)) + " does not accept connections: " + ServerLog());
}

void RealWebServer::Stop()
{
    if (m_pid <= 0)
        return;
    // SIGTERM first; after 2 seconds without an exit, SIGKILL and a blocking wait reap the child.
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    int status = 0;
    // The loop ends once waitpid reaps the child or returns an error.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
}

bool RealWebServer::WriteState(const std::string& name, const std::string& text) const
{
    // The state folder is how the test and the server's scripts exchange settings and records.
    return WriteAll(m_folder + "/state/" + name, text);
}

std::string RealWebServer::ReadState(const std::string& name) const
{
    return ReadAll(m_folder + "/state/" + name);
}

void RealWebServer::SetAccount(const std::string& user, const std::string& password)
{
    WriteState("user", user);
    WriteState("password", password);
}

void RealWebServer::SetVersion(const std::string& version)
{
    WriteState("version", version);
}

void RealWebServer::SetNextVersion(const std::string& version)
{
    WriteState("next_version", version);
}

std::string RealWebServer::Version() const
{
    return ReadState("version");
}

void RealWebServer::SetStatusMode(StatusMode mode)
{
    WriteState("status_mode", StatusModeName(mode));
}

void RealWebServer::SetStatusModeAfterRestart(StatusMode mode)
{
    WriteState("next_status_mode", StatusModeName(mode));
}

bool RealWebServer::PutFile(const std::string& relativePath, const std::string& content)
{
    const fs::path target = fs::path(m_folder) / "www" / relativePath;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    return WriteAll(target, content);
}

void RealWebServer::RemoveFile(const std::string& relativePath)
{
    std::error_code error;
    fs::remove(fs::path(m_folder) / "www" / relativePath, error);
}

std::vector<uint8_t> RealWebServer::UploadBody(const std::string& cgi) const
{
    const std::string body = ReadState(cgi + ".body");
    return std::vector<uint8_t>(body.begin(), body.end());
}

std::vector<uint8_t> RealWebServer::UploadedFile(const std::string& cgi) const
{
    // The part header ends at the first blank line; the file ends where the
    // closing boundary line begins.
    const std::string body = ReadState(cgi + ".body");
    const size_t start = body.find("\r\n\r\n");
    const size_t end = body.rfind("\r\n--");
    // Example: for "hdr\r\n\r\nDATA\r\n--b--", start is 3 and end is 11, so the file is "DATA"; a
    // closing boundary found before the header's end gives an empty result.
    if (start == std::string::npos || end == std::string::npos || end < start + 4)
        return {};
    return std::vector<uint8_t>(body.begin() + static_cast<std::ptrdiff_t>(start + 4),
                                body.begin() + static_cast<std::ptrdiff_t>(end));
}

size_t RealWebServer::Restarts() const
{
    const std::string lines = ReadState("restarts");
    size_t count = 0;
    for (char c : lines)
        count += c == '\n';
    return count;
}

std::string RealWebServer::Downloads() const
{
    return ReadState("downloads");
}

std::string RealWebServer::RequestLog() const
{
    return ReadState("requests.log");
}

std::string RealWebServer::ServerLog() const
{
    // Both logs are joined; a log file that does not exist adds nothing.
    return ReadAll(m_folder + "/log/output.log") + ReadAll(m_folder + "/log/lighttpd-error.log");
}
