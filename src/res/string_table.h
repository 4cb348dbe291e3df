// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 103;
constexpr int TEXT_ID_BASE = 101;  // resource identifier of text 0

using StringTable = std::array<const char*, TEXT_COUNT>;

extern const StringTable kStringsEnglish;
extern const StringTable kStringsChinese;
extern const StringTable kStringsJapanese;
