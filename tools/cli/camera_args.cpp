#include "camera_args.h"

#include <vector>

#include "cgi/cgi_result.h"

int TakeCameraOption(const std::string& command, const std::vector<std::string>& args, size_t& i,
                     CameraConnInfo& conn, bool& sawIp, bool& sawUser, bool& sawPassword, std::ostream& err)
{
    const std::string& name = args[i];
    if (name != "--ip" && name != "--port" && name != "--user" && name != "--password")
        return 0;
    if (i + 1 >= args.size()) {
        err << "vistrel-cli " << command << ": " << name << " needs a value\n";
        return -1;
    }
    const std::string& value = args[++i];
    if (name == "--port") {
        if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) < 1 || std::stoi(value) > 65535) {
            err << "vistrel-cli " << command << ": --port needs a number from 1 to 65535, not '" << value << "'\n";
            return -1;
        }
        conn.nPort = std::stoi(value);
        return 1;
    }
    // Texts that do not fit their field are refused: a cut one would reach the camera.
    bool fits = false;
    if (name == "--ip") {
        fits = !value.empty() && PutConnText(conn.szHost, value);
        sawIp = true;
    } else if (name == "--user") {
        fits = PutConnText(conn.szUser, value);
        sawUser = true;
    } else {
        fits = PutConnText(conn.szPassword, value);
        sawPassword = true;
    }
    if (!fits) {
        err << "vistrel-cli " << command << ": " << name << " takes at most " << sizeof conn.szHost - 1
            << " bytes" << (name == "--ip" ? " and cannot be empty" : "") << "\n";
        return -1;
    }
    return 1;
}

std::string ResultText(int code)
{
    const char* name = CgiResultName(code);
    return std::string(name ? name : "code") + " (" + std::to_string(code) + "): " + CgiResultMeaning(code);
}
