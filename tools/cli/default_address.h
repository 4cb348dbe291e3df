// The address discovery binds to when none is given.
#pragma once

#include <string>

// The first IPv4 address of the first interface that is not loopback, or an
// empty text when there is none.
std::string DefaultBindAddress();
