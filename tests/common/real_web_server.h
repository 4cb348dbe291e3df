// SPDX-License-Identifier: GPL-3.0-or-later
// A real web server from the system (lighttpd or busybox httpd) playing a
// camera: it serves the camera's CGIs as shell scripts from a temporary
// document root, with the camera's account, version and behaviour in a state
// folder the test reads and changes. Runs inside the private network only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class RealServerKind { Lighttpd, Busybox };

// "lighttpd", "busybox httpd".
const char* RealServerName(RealServerKind kind);
// Empty when the server can run here; else why not, for a skip message.
std::string RealServerMissing(RealServerKind kind);

// How get_status.cgi answers.
enum class StatusMode {
    Normal,
    Pieces,     // a few lines with pauses between them
    NoVersion,  // a status without sys_ver
    Status500,  // "Status: 500" with an HTML page that holds name=value text, sys_ver too
    Fail,       // the script fails without output: the server's own error, or nothing
};

class RealWebServer {
public:
    // port 80 lets clients leave the port out.
    RealWebServer(RealServerKind kind, std::string address, uint16_t port = 80);
    ~RealWebServer();
    RealWebServer(const RealWebServer&) = delete;
    RealWebServer& operator=(const RealWebServer&) = delete;

    // Copies the scripts, starts the server and waits until it accepts
    // connections. The camera starts as user "admin", empty password,
    // version 1.2.3.4, coming back from a restart with the same version.
    bool Start(std::string* why);
    // Ends the server (its CGIs may outlive it briefly); the folders stay
    // until the object goes.
    void Stop();

    RealServerKind Kind() const { return m_kind; }
    const std::string& Address() const { return m_address; }
    uint16_t Port() const { return m_port; }
    // "http://ADDRESS/" or "http://ADDRESS:PORT/".
    std::string BaseUrl() const;

    void SetAccount(const std::string& user, const std::string& password);
    void SetVersion(const std::string& version);
    // The version the camera comes back with after an accepted system
    // firmware or download; empty: its own.
    void SetNextVersion(const std::string& version);
    std::string Version() const;
    void SetStatusMode(StatusMode mode);
    // How the status answers once the camera is back from its next restart.
    void SetStatusModeAfterRestart(StatusMode mode);

    // A file under the document root, e.g. "firmware/1.2.3.4/cn".
    bool PutFile(const std::string& relativePath, const std::string& content);
    // Removes a file under the document root (a CGI that is not there).
    void RemoveFile(const std::string& relativePath);

    // The body of the last upload to the named CGI ("upgrade_firmware"), as
    // the server handed it on; and the file inside its multipart form.
    std::vector<uint8_t> UploadBody(const std::string& cgi) const;
    std::vector<uint8_t> UploadedFile(const std::string& cgi) const;
    size_t Restarts() const;
    // auto_download_file.cgi queries, one per line.
    std::string Downloads() const;
    // "METHOD SCRIPT PROTOCOL host=... length=..." per CGI run.
    std::string RequestLog() const;
    // The server's own output and error log, for failure messages.
    std::string ServerLog() const;

private:
    bool WriteState(const std::string& name, const std::string& text) const;
    std::string ReadState(const std::string& name) const;
    bool InstallFiles(std::string* why);
    bool WaitAccepting(std::string* why);

    RealServerKind m_kind;
    std::string m_address;
    uint16_t m_port;
    std::string m_folder;  // holds www/, state/ and log/
    pid_t m_pid = -1;
};
