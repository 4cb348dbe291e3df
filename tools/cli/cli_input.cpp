#include "cli_input.h"

#include <cstdlib>
#include <iostream>

CliInput ProcessInput()
{
    CliInput input;
    input.in = &std::cin;
    input.env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
    return input;
}
