// main() of the window tests that open camera sockets: they run only inside
// the private network made by scripts/netns-run, offscreen.
#include <QApplication>

#include <cstdio>
#include <string>

#include "support/private_network.h"

// Defined by the test program: runs its Qt Test object.
int RunNetworkGuiTests(int argc, char** argv);

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr,
                     "refusing to run network tests outside a private network namespace (%s);\n"
                     "run them through scripts/netns-run or ctest\n",
                     why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    return RunNetworkGuiTests(argc, argv);
}
