// What the commands read besides their arguments, standard input and the
// environment, handed in so that tests can run the commands in-process.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>

struct CliInput {
    std::istream* in = nullptr;
    // An environment variable's value; nothing when it is not set.
    std::function<std::optional<std::string>(const char* name)> env;
};

// This process's standard input and environment.
CliInput ProcessInput();
