#include "cli.h"

// Not built yet: the camera's web interface comes with the CGI client.
int RunUpgrade(const std::vector<std::string>&, std::ostream&, std::ostream& err)
{
    err << "vistrel-cli upgrade: not available yet\n";
    return CLI_FAILED;
}
