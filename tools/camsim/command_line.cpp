// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "camera_setting.h"

namespace camsim {

namespace {

// Stores the text in *why only when the caller gave a place for it, and always returns false, so
// callers can fail with one "return Fail(why, ...)".
bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

// Accepts only a whole unsigned decimal no greater than max, with no sign, spaces or trailing
// characters; *value is left as it was on any failure. For example, "42" with max 60000 gives 42,
// while "42ms", "-1", "" and "70000" are refused, and a number too large for 64 bits makes
// from_chars report out of range.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value)
{
    uint64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || parsed > max)
        return false;
    *value = parsed;
    return true;
}

// Walks argv, accepting both "--name value" and "--name=value".
class ArgumentReader {
public:
    // Keeps a reference to args, so the vector must outlive the reader; nothing is read until the
    // first Next.
    explicit ArgumentReader(const std::vector<std::string>& args) : m_args(args) {}

    // Takes the next argument as the current option. Only arguments starting with "--" are split,
    // and only at their first '=': "--count=3" gives name "--count" and inline value "3",
    // "--camera=2:name=a=b" keeps "2:name=a=b" as the value, and "-v=1" stays one name that later
    // counts as unknown.
    bool Next()
    {
        if (m_index >= m_args.size())
            return false;
        const std::string& arg = m_args[m_index++];
        const size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            m_name = arg.substr(0, equals);
            m_inlineValue = arg.substr(equals + 1);
        } else {
            m_name = arg;
            // Clearing the inline value keeps one argument's "=value" from being taken by the next
            // option.
            m_inlineValue.reset();
        }
        return true;
    }

    const std::string& Name() const { return m_name; }
    bool HasInlineValue() const { return m_inlineValue.has_value(); }

    // An inline value wins. Otherwise the following argument is consumed as the value, whatever it
    // looks like, so "--count --verbose" takes "--verbose" as the count and then fails in Number.
    // Only the end of argv makes this fail.
    bool Value(std::string* value, std::string* why)
    {
        if (m_inlineValue) {
            *value = *m_inlineValue;
            return true;
        }
        if (m_index >= m_args.size())
            return Fail(why, m_name + " needs a value");
        *value = m_args[m_index++];
        return true;
    }

    // Value followed by ParseNumber. The message names the option and its bound, e.g. "--port:
    // \"x\" is not a number from 0 to 65535".
    bool Number(uint64_t max, uint64_t* number, std::string* why)
    {
        std::string text;
        if (!Value(&text, why))
            return false;
        if (!ParseNumber(text, max, number))
            return Fail(why, m_name + ": \"" + text + "\" is not a number from 0 to " + std::to_string(max));
        return true;
    }

private:
    const std::vector<std::string>& m_args;
    // Index of the next unread argument; both Next and Value advance it.
    size_t m_index = 0;
    std::string m_name;
    // Set only for "--name=value" arguments; when empty, a value, if any, comes from the next
    // argument.
    std::optional<std::string> m_inlineValue;
};

// Options that take no value; ParseCommandLine uses this to refuse forms such as "--burst=yes".
// The short names are listed too, though Next never gives them an inline value.
bool IsSwitch(const std::string& name)
{
    return name == "--help" || name == "-h" || name == "--version" || name == "--burst" || name == "--verbose" || name == "-v" ||
           name == "--no-http" || name == "--bare-keys" ||
           name == "--onvif-digest-only";
}

}  // namespace

// Works on a local vector and moves it into *cameras only at the end, so on failure *cameras is
// untouched.
bool BuildCameras(size_t count, const std::vector<CameraLine>& cameraLines, std::vector<SimCamera>* cameras,
                  std::string* why, const std::string& sharedAddress)
{
    std::vector<SimCamera> built;
    built.reserve(count);
    // Cameras are numbered from 1, so camera K sits at index K-1.
    for (size_t number = 1; number <= count; ++number) {
        built.push_back(DefaultCamera(number));
        // The shared address is written before any --camera setting, so an ip setting for one
        // camera still overrides it.
        if (!sharedAddress.empty())
            PutFieldText(built.back().record.szIP, sharedAddress);
    }
    // Lines are applied in the order given, with command line and config files interleaved, so a
    // later setting of the same key on the same camera wins. The first setting that fails stops
    // everything, and its message carries that line's origin.
    for (const CameraLine& cameraLine : cameraLines) {
        // With --count 2, a line for camera 3 is refused here rather than growing the list.
        if (cameraLine.number > count)
            return Fail(why, cameraLine.origin + ": camera " + std::to_string(cameraLine.number) + " is beyond --count " +
                                 std::to_string(count));
        for (const auto& [key, value] : cameraLine.settings) {
            std::string reason;
            if (!ApplyCameraSetting(built[cameraLine.number - 1], key, value, &reason))
                return Fail(why, cameraLine.origin + ": camera " + std::to_string(cameraLine.number) + ": " + reason);
        }
    }
    *cameras = std::move(built);
    return true;
}

// Collects into a local ProgramOptions and moves it to *out only when every argument and every
// camera succeeded, so on failure *out is left as it was. Options may repeat and the last value
// wins, except --camera and --config, which add lines.
bool ParseCommandLine(const std::vector<std::string>& args, ProgramOptions* out, std::string* why)
{
    ProgramOptions options;
    // Web servers stay on until --no-http or --factory-address turns them off; no option turns
    // them back on.
    options.simulator.http = true;
    std::vector<CameraLine> cameraLines;
    // An empty optional tells "no --count" apart from an explicit "--count 0".
    std::optional<uint64_t> count;
    std::string factoryAddress;
    ArgumentReader reader(args);
    while (reader.Next()) {
        const std::string& name = reader.Name();
        std::string text;
        uint64_t number = 0;
        // Checked before any option is matched, so "--help=x" is refused rather than showing help.
        if (IsSwitch(name) && reader.HasInlineValue())
            return Fail(why, name + " takes no value");
        // Only help is written to *out; its other fields keep whatever they held, and no cameras
        // are built.
        if (name == "--help" || name == "-h") {
            // The rest of the line does not matter once help is asked for.
            out->help = true;
            return true;
        }
        // Like help, this stops at once and sets only version, so options after it are never
        // checked.
        if (name == "--version") {
            out->version = true;
            return true;
        }
        if (name == "--count") {
            // Bounded by MAX_CAMERAS here. A value of 0 passes and leaves no cameras, so any
            // camera line then fails in BuildCameras.
            if (!reader.Number(MAX_CAMERAS, &number, why))
                return false;
            count = number;
        } else if (name == "--camera") {
            CameraLine cameraLine;
            std::string reason;
            if (!reader.Value(&text, why))
                return false;
            // reason is kept apart from why so the message can be prefixed with the option and its
            // text.
            if (!ParseCameraLine(text, &cameraLine, &reason))
                return Fail(why, "--camera " + text + ": " + reason);
            // The origin prefixes later BuildCameras errors, e.g. "--camera 3:ip=x: camera 3:
            // ...".
            cameraLine.origin = "--camera " + text;
            cameraLines.push_back(std::move(cameraLine));
        } else if (name == "--config") {
            // ReadConfigFile appends to the same list as --camera, so a file's lines fall in place
            // between the --camera options around it.
            if (!reader.Value(&text, why) || !ReadConfigFile(text, &cameraLines, why))
                return false;
        } else if (name == "--reply") {
            if (!reader.Value(&text, why))
                return false;
            // The words must match exactly; without --reply, the default in SimulatorOptions
            // holds.
            if (text == "unicast")
                options.simulator.replyTo = ReplyDestination::Unicast;
            else if (text == "broadcast")
                options.simulator.replyTo = ReplyDestination::Broadcast;
            else
                return Fail(why, "--reply: \"" + text + "\" is neither unicast nor broadcast");
        } else if (name == "--jitter") {
            // Jitter is allowed up to one minute.
            if (!reader.Number(60000, &number, why))
                return false;
            options.simulator.jitterMs = static_cast<uint32_t>(number);
        } else if (name == "--pace") {
            // Up to one second between two replies.
            if (!reader.Number(1000000, &number, why))
                return false;
            options.simulator.paceMicros = static_cast<uint32_t>(number);
        } else if (name == "--burst") {
            options.simulator.burst = true;
        } else if (name == "--misbehave") {
            std::string reason;
            if (!reader.Value(&text, why))
                return false;
            if (!ParseMisbehaviour(text, &options.simulator.misbehave, &reason))
                return Fail(why, "--misbehave: " + reason);
        } else if (name == "--foreign-set-reply") {
            // Another host answering set requests, for the client's checks.
            if (!reader.Value(&text, why))
                return false;
            in_addr parsed{};
            // The parsed address is only a check and is discarded; the option's text is what gets
            // stored.
            if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
                return Fail(why, "--foreign-set-reply: \"" + text + "\" is not an IPv4 address such as 127.0.0.99");
            options.simulator.foreignSetReplier = text;
        } else if (name == "--factory-address") {
            if (!reader.Value(&text, why))
                return false;
            in_addr parsed{};
            if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
                return Fail(why, "--factory-address: \"" + text + "\" is not an IPv4 address such as 127.0.9.9");
            // Kept aside until the loop ends, because the cameras are built only after every
            // option is read.
            factoryAddress = text;
            // Web servers of cameras on one address would share one port.
            options.simulator.http = false;
        } else if (name == "--seconds") {
            if (!reader.Number(1000000, &number, why))
                return false;
            // Zero is refused because seconds = 0 already means running until a signal.
            if (number == 0)
                return Fail(why, "--seconds: give at least 1, or leave it out to run until stopped");
            options.seconds = static_cast<unsigned>(number);
        } else if (name == "--port") {
            // Port 0 passes, which lets the system choose.
            if (!reader.Number(65535, &number, why))
                return false;
            options.simulator.port = static_cast<uint16_t>(number);
        } else if (name == "--seed") {
            // Any 32-bit value is accepted, 0 included.
            if (!reader.Number(UINT32_MAX, &number, why))
                return false;
            options.simulator.seed = static_cast<uint32_t>(number);
        } else if (name == "--no-http") {
            options.simulator.http = false;
        } else if (name == "--firmware-server") {
            if (!reader.Value(&text, why))
                return false;
            FirmwareServerOptions& firmware = options.simulator.firmware;
            const size_t colon = text.find(':');
            firmware.address = text.substr(0, colon);
            if (colon != std::string::npos) {
                if (!ParseNumber(text.substr(colon + 1), 65535, &number))
                    return Fail(why, "--firmware-server: \"" + text + "\" has no port from 0 to 65535 after ':'");
                firmware.port = static_cast<uint16_t>(number);
            }
            in_addr parsed{};
            // The address is checked after the port, so a bad port is reported first.
            if (inet_pton(AF_INET, firmware.address.c_str(), &parsed) != 1)
                return Fail(why, "--firmware-server: \"" + firmware.address + "\" is not an IPv4 address");
            firmware.enabled = true;
            // Built documents point downloads at the address this server listens on, replacing the
            // default download server.
            firmware.downloadServer = firmware.address;
        } else if (name == "--latest") {
            if (!reader.Value(&text, why))
                return false;
            // Any text; it replaces the next-version rule in every built document.
            options.simulator.firmware.latest = text;
        } else if (name == "--bare-keys") {
            options.simulator.firmware.bareKeys = true;
        } else if (name == "--verbose" || name == "-v") {
            options.simulator.verbose = true;
        } else if (name == "--onvif") {
            // kMaxOnvifCameras bounds the count before the cast to int.
            if (!reader.Number(kMaxOnvifCameras, &number, why))
                return false;
            options.onvif.count = static_cast<int>(number);
        } else if (name == "--onvif-digest-only") {
            options.onvif.digestOnly = true;
        } else if (name == "--onvif-clock-ahead") {
            if (!reader.Number(1000, &number, why))
                return false;
            // Only hours ahead can be given; the parse accepts no negative number.
            options.onvif.clockOffsetHours = static_cast<long long>(number);
        } else if (name == "--onvif-password") {
            // Reads straight into the password; any text is accepted, including an empty one.
            if (!reader.Value(&options.onvif.password, why))
                return false;
        } else if (name == "--onvif-adapter") {
            std::string text;
            if (!reader.Value(&text, why))
                return false;
            in_addr address{};
            if (inet_pton(AF_INET, text.c_str(), &address) != 1)
                return Fail(why, "--onvif-adapter: \"" + text + "\" is not an IPv4 address");
            options.onvif.adapter = text;
        } else {
            // Any name not matched above ends up here, including a stray word that no option
            // consumed as its value.
            return Fail(why, "unknown option \"" + name + "\" (see --help)");
        }
    }
    // A given --count is used as it is, even when the camera lines name fewer cameras.
    size_t cameraCount = count.value_or(0);
    if (!count) {
        // Without --count, exactly the cameras the --camera options name (at least one).
        cameraCount = 1;
        // E.g. "--camera 5:name=a --camera 2:user=b" gives 5 cameras, and no camera lines gives 1.
        for (const CameraLine& cameraLine : cameraLines)
            cameraCount = std::max(cameraCount, cameraLine.number);
        // Needed because only --count's value was bounded by Number; camera numbers taken from the
        // lines are not limited in this function.
        if (cameraCount > MAX_CAMERAS)
            return Fail(why, "at most " + std::to_string(MAX_CAMERAS) + " cameras");
    }
    // factoryAddress is empty unless --factory-address was given, in which case every camera
    // starts on it.
    if (!BuildCameras(cameraCount, cameraLines, &options.cameras, why, factoryAddress))
        return false;
    *out = std::move(options);
    return true;
}

std::string UsageText()
{
    // The fixed text is split where the camera limit and the key list go in, so the limit shown is
    // the MAX_CAMERAS that --count enforces, and the keys come from CameraSettingKeys.
    return std::string(R"(usage: vistrel-camsim [OPTION...]

Simulated network cameras answering the discovery protocol on UDP port 8600.
Runs only inside a private network namespace (scripts/netns-run). Prints
"camsim: N cameras on port P" ("1 camera" for one) on stdout once it
answers.

  --count N           number of cameras (default: the highest camera named by
                      --camera or --config, else 1; at most )") +
           std::to_string(MAX_CAMERAS) + R"()
  --camera K:SETTINGS change camera K (from 1); SETTINGS is key=value[,key=value...]
  --config FILE       read SETTINGS from FILE: one "K:key=value,..." per line,
                      blank lines and lines starting with '#' skipped
  --reply unicast|broadcast
                      reply to the requester's address (default), or to
                      255.255.255.255 at the requester's port
  --jitter MS         delay each camera's reply by a random 0..MS milliseconds
  --pace US           least time between two replies (default 100 microseconds)
  --burst             send every reply at once, in batches, without pacing
  --misbehave LIST    also answer every search with broken datagrams:
                      wrong-magic, short, oversize, random, empty, or all
  --foreign-set-reply ADDR
                      another host at ADDR (an address of this computer)
                      answers every set request first, with 0x8001
  --factory-address ADDR
                      every camera starts at ADDR (their MACs stay distinct),
                      as a box of new cameras on their factory address; no
                      web servers then (--camera settings still apply)
  --seconds N         exit after N seconds (default: run until SIGINT/SIGTERM)
  --port P            listen port (default 8600; 0 lets the system choose)
  --seed N            seed for jitter and random datagrams (default: random)
  --no-http           no web servers (by default every camera serves HTTP on
                      its address and port: get_status.cgi, upgrade_firmware.cgi,
                      upgrade_htmls.cgi, auto_download_file.cgi)
  --firmware-server ADDR[:PORT]
                      also run the firmware-information server there (port
                      default 80) answering GET /firmware/VERSION/cn
  --latest V          the version its documents offer (default: the asked
                      version with its last number raised by one)
  --bare-keys         its documents write their keys without quotes
  --onvif N           also N ONVIF cameras (at most 200) on 127.0.0.50 and up,
                      HTTP port 8000: WS-Discovery on 239.255.255.250:3702 and
                      the device service at /onvif/device_service (user admin)
  --onvif-password P  their password (default admin)
  --onvif-adapter ADDR
                      they listen for WS-Discovery on the interface with this
                      address (default 127.0.0.1)
  --onvif-digest-only they accept HTTP Digest only, no WS-Security token
  --onvif-clock-ahead H
                      their clocks run H hours ahead of the computer's: a
                      token stamped with the computer's time is refused
  --verbose, -v       one line per request on stderr
  --help, -h          this text
  --version           the program's version

Keys: )" + std::string(CameraSettingKeys()) +
           R"(.
  Defaults for camera K: ip 127.0.1.K (after 254: 127.0.2.x, ...), mask
  255.0.0.0, gateway and dns1 127.0.0.1, dns2 0.0.0.0, mac 02:56:53:00:HH:LL
  (HHLL = K), port 80, uid VSIM00000K, name "Camera K", version cycling
  through one of each family, dhcp no, ddns empty, user admin, password
  empty, rights yes, apply yes (no: a set request with the right account is
  answered as accepted, but the camera keeps its settings). Text values
  that do not fit their field are refused.
  Web server keys: newversion (the version after an accepted system
  firmware; default: last number raised by one), restart (milliseconds of
  silence after an accepted upgrade, default 5000, or never), newip (the
  address the camera answers at after that restart, as a DHCP camera that
  is given another address; default: its own), http (a fault:
  none, short, no-length, both-lengths, close-early, reset-early,
  stall-early, drop, slow, big; or as real servers send CGI output: pieces
  (no Content-Length, the body in three pieces with pauses, then the
  connection closes), chunked (chunked transfer-encoding, one chunk per
  piece), compact (a status line and Content-Length only; the status holds
  sys_ver alone, so replies stay well under 164 bytes)), slow (milliseconds
  a slow reply or a stalled one waits, default 3000), httpstatus (every
  request answered with this status, 300 to 599, and an error page that
  holds name=value text; default 0: the CGIs answer), sysver (no: the
  status leaves sys_ver out; default yes).
  In SETTINGS, write "\," for a comma and "\\" for a backslash.

Example:
  vistrel-camsim --count 3 --camera "2:name=Front door,user=root,password=secret,rights=no"
)";
}

}  // namespace camsim
