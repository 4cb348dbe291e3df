// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_args.h"

#include <vector>

#include "cgi/cgi_result.h"
#include "support/utf8_text.h"

namespace {

// Prints "vistrel-cli <command>: <text>" and returns false, so callers can return its result
// directly as their own failure.
bool Error(const std::string& command, const std::string& text, std::ostream& err)
{
    err << "vistrel-cli " << command << ": " << text << "\n";
    return false;
}

// False (field untouched) when the text does not fit.
bool PutPassword(const std::string& command, const std::string& source, CameraConnInfo& conn,
                 const std::string& value, std::ostream& err)
{
    if (PutConnText(conn.szPassword, value))
        return true;
    // The limit named is the password field's size less one byte, the byte kept for the text's
    // end.
    return Error(command, source + " takes at most " + std::to_string(sizeof conn.szPassword - 1) + " bytes", err);
}

}  // namespace

int TakeCameraOption(const std::string& command, const std::vector<std::string>& args, size_t& i,
                     CameraArgs& camera, std::ostream& err)
{
    const std::string& name = args[i];
    // This option takes no value, so i stays put; the line itself is read later, in TakePassword.
    if (name == "--password-stdin") {
        camera.sawPasswordStdin = true;
        return 1;
    }
    // Zero lets the calling command try its own options on the same argument without an error
    // being printed.
    if (name != "--ip" && name != "--port" && name != "--user" && name != "--password")
        return 0;
    // An option given last, with nothing after it, has no value to take.
    if (i + 1 >= args.size()) {
        Error(command, name + " needs a value", err);
        return -1;
    }
    const std::string& value = args[++i];
    CameraConnInfo& conn = camera.conn;
    if (name == "--port") {
        // Only digits and at most five of them reach stoi, so stoi cannot throw here. For example,
        // "080" passes as 80, "99999" fails the range, and "-1" fails the digit test.
        if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) < 1 || std::stoi(value) > 65535) {
            Error(command, "--port needs a number from 1 to 65535, not '" + value + "'", err);
            return -1;
        }
        conn.nPort = std::stoi(value);
        return 1;
    }
    if (name == "--password") {
        camera.sawPassword = true;
        return PutPassword(command, name, conn, value, err) ? 1 : -1;
    }
    // Texts that do not fit their field are refused: a cut one would reach the camera.
    bool fits = false;
    if (name == "--ip") {
        // An empty address is refused even when it fits the field.
        fits = !value.empty() && PutConnText(conn.szHost, value);
        camera.sawIp = true;
    } else {
        fits = PutConnText(conn.szUser, value);
        camera.sawUser = true;
    }
    if (!fits) {
        Error(command,
              name + " takes at most " + std::to_string(sizeof conn.szHost - 1) + " bytes" +
                  (name == "--ip" ? " and cannot be empty" : ""),
              err);
        return -1;
    }
    return 1;
}

bool FinishCameraArgs(const std::string& command, CameraArgs& camera, const CliInput& input, std::ostream& err)
{
    if (!camera.sawIp || !camera.sawUser)
        return Error(command, "--ip and --user are needed", err);
    return TakePassword(command, camera, input, err);
}

bool TakePassword(const std::string& command, CameraArgs& camera, const CliInput& input, std::ostream& err)
{
    // The order of sources is fixed: both flags is an error, then --password wins, then one line
    // of standard input, and only then the environment.
    if (camera.sawPassword && camera.sawPasswordStdin)
        return Error(command, "give --password or --password-stdin, not both", err);
    if (camera.sawPassword)
        return true;
    if (camera.sawPasswordStdin) {
        std::string line;
        // A missing stream or a stream at its end gives the error. An empty line is still a line,
        // and it is taken as an empty password.
        if (!input.in || !std::getline(*input.in, line))
            return Error(command, "--password-stdin: standard input holds no line", err);
        return PutPassword(command, "the password line", camera.conn, line, err);
    }
    // Without an environment reader the variable counts as unset. A variable that is set but empty
    // is passed on as an empty password.
    const std::optional<std::string> fromEnvironment = input.env ? input.env(CLI_PASSWORD_VARIABLE) : std::nullopt;
    if (!fromEnvironment)
        return Error(command,
                     std::string("the camera's password is needed: --password-stdin, ") + CLI_PASSWORD_VARIABLE +
                         " or --password",
                     err);
    return PutPassword(command, CLI_PASSWORD_VARIABLE, camera.conn, *fromEnvironment, err);
}

std::string ResultText(int code, std::string_view httpStatus)
{
    // When the code has no name, the text falls back to "code". An unknown code 99 then reads
    // "code (99): " followed by its meaning, made printable.
    const char* name = CgiResultName(code);
    return std::string(name ? name : "code") + " (" + std::to_string(code) + "): " +
           vistrel::PrintableText(CgiResultMeaning(code, httpStatus));
}
