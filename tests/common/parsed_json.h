// SPDX-License-Identifier: GPL-3.0-or-later
// One JSON text the command line printed, parsed; a text that is not JSON
// fails the test that gave it.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>

inline Json::Value ParsedJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << errors << text;
    return value;
}
