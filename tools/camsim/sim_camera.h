// SPDX-License-Identifier: GPL-3.0-or-later
// One simulated camera: the record it reports, the credentials and rights it
// checks on a set request, and what tests want to know about how it was treated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_record.h"

namespace camsim {

// Faults a camera's web server can show, for tests of the HTTP client.
enum class HttpMisbehaviour {
    None,
    ShortReply,   // every reply is 150 bytes long in all
    NoLength,     // no Content-Length header
    BothLengths,  // "Content-Length: 1" and the true "Content-length: N"
    CloseEarly,   // the header and half the body, then the connection closes
    ResetEarly,   // the header and half the body, then the connection is reset
    StallEarly,   // the header and half the body, then nothing for slowMs before closing
    Drop,         // the connection closes without a reply
    Slow,         // the reply leaves slowMs late
    BigBody,      // get_status.cgi pads its body past 10240 bytes
    // As real servers send CGI output:
    Pieces,   // no Content-Length; the reply leaves in pieces with pauses, then the connection closes
    Chunked,  // chunked transfer-encoding, one chunk per piece, with pauses
    Compact,  // a status line, Content-Length and nothing else; get_status.cgi sends sys_ver alone
};

// An upload as the camera received it.
struct UploadRecord {
    std::string cgi;          // "upgrade_firmware.cgi" or "upgrade_htmls.cgi"
    std::string head;         // request line and header lines, through the blank line
    std::string partHead;     // the multipart part header, through its blank line
    std::string filename;     // from the part header
    bool wellFormed = false;  // boundary, part header, Content-Length and closing line all agree
    uint64_t fileSize = 0;
    std::vector<uint8_t> fileStart;  // the first UPLOAD_KEPT_BYTES of the file
};

constexpr size_t UPLOAD_KEPT_BYTES = 1 << 20;

// An auto_download_file.cgi request, values as decoded from the query.
struct DownloadRecord {
    std::string server;
    std::string port;
    std::string file;
    std::string type;
    std::string target;  // the request target as it arrived, undecoded
};

// A restart that never ends: the camera stays silent.
constexpr uint32_t RESTART_NEVER = UINT32_MAX;

struct SimCamera {
    // What a search reply carries. szAccount and szPassword hold the credentials
    // the camera checks; they are blanked in every reply.
    DeviceRecord record;
    bool canChangeSettings = true;
    // False: a set request with the right account is answered as accepted,
    // but the camera keeps its settings (a camera that fails to store them).
    bool appliesSettings = true;
    // The last set request addressed to this camera, as it arrived.
    std::vector<uint8_t> lastSetRequest;
    // Set requests addressed to this camera whose reserved bytes were not the
    // camera's own: a client that rebuilds the block instead of echoing it.
    uint64_t reservedMismatches = 0;
    uint64_t setsAccepted = 0;

    // Web server. The version after an accepted system firmware (empty: the
    // current one with its last number raised by one).
    std::string newVersion;
    uint32_t restartMs = 5000;  // silent time after an accepted upgrade, in clock time
    // The address the camera comes back at after that restart, as a DHCP
    // camera may; empty: it keeps its own.
    std::string newIp;
    HttpMisbehaviour httpMisbehave = HttpMisbehaviour::None;
    uint32_t slowMs = 3000;  // real time
    // Every request answered with this HTTP status and an error page that
    // holds name=value text; 0: the CGIs answer.
    int httpStatus = 0;
    bool reportsVersion = true;  // false: get_status.cgi leaves sys_ver out

    // What the web server saw and did.
    bool restarting = false;
    uint32_t restartStart = 0;
    std::string versionAfterRestart;
    uint64_t statusRequests = 0;
    uint64_t authFailures = 0;
    uint64_t restarts = 0;
    std::vector<UploadRecord> uploads;
    std::vector<DownloadRecord> downloads;
};

// "48.53.210.12" gives "48.53.210.13"; a text without a final number gains ".1".
std::string NextVersion(std::string_view version);

// 127.0.x.y addresses run out after this many cameras.
constexpr size_t MAX_CAMERAS = 254 * 255;

// Camera number K (from 1) with its default settings: address 127.0.1.K (then
// 127.0.2.x, ...), MAC 02:56:53:00:HH:LL, "Camera K", a firmware version that
// cycles through every family, account "admin" with an empty password.
SimCamera DefaultCamera(size_t number);

// Byte i of the non-zero pattern camera K keeps in byReserved1, byReserved2 and
// extra bytes 0-159, in that order (i from 0 to 182).
uint8_t ReservedPatternByte(size_t number, size_t i);

// True when the reserved bytes of a received device block equal the camera's.
bool SameReservedBytes(const DeviceRecord& camera, const DeviceRecord& received);

}  // namespace camsim
