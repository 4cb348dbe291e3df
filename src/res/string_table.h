// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 106;
constexpr int TEXT_ID_BASE = 101;  // resource identifier of text 0

using StringTable = std::array<const char*, TEXT_COUNT>;

extern const StringTable kStringsEnglish;
extern const StringTable kStringsChinese;
extern const StringTable kStringsJapanese;

// Texts of the upgrade windows, by index.
constexpr int TEXT_VERSION_UNCHANGED = 103;  // followed by a blank and the version
constexpr int TEXT_PATH_TOO_LONG = 104;
constexpr int TEXT_CONNECTION_TOO_LONG = 105;
