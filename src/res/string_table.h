// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 97;
constexpr int TEXT_ID_BASE = 101;  // resource identifier of text 0

using StringTable = std::array<const char*, TEXT_COUNT>;

extern const StringTable kStringsEnglish;
extern const StringTable kStringsChinese;
extern const StringTable kStringsJapanese;

// Texts of the upgrade windows, kept in a block of their own from index
// TEXT_UPGRADE_BASE on (the lookup is by index as for the others).
constexpr int TEXT_UPGRADE_BASE = 300;
constexpr int TEXT_UPGRADE_COUNT = 3;
constexpr int TEXT_VERSION_UNCHANGED = 300;  // followed by a blank and the version
constexpr int TEXT_PATH_TOO_LONG = 301;
constexpr int TEXT_CONNECTION_TOO_LONG = 302;

using UpgradeStringTable = std::array<const char*, TEXT_UPGRADE_COUNT>;

extern const UpgradeStringTable kUpgradeStringsEnglish;
extern const UpgradeStringTable kUpgradeStringsChinese;
extern const UpgradeStringTable kUpgradeStringsJapanese;
