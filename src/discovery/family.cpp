// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_record.h"
#include "support/text_number.h"

using vistrel::LeadingInt;
using vistrel::Trimmed;

int ClassifyFamily(std::string_view version)
{
    const size_t p1 = version.find('.');
    // A version without a second dot, or one ending at its first dot, is family 5.
    if (p1 == std::string_view::npos || p1 + 1 >= version.size())
        return 5;
    const size_t p2 = version.find('.', p1 + 1);
    if (p2 == std::string_view::npos)
        return 5;
    const int b = LeadingInt(Trimmed(version.substr(p1 + 1, p2 - p1 - 1)));
    const size_t p3 = version.find('.', p2 + 1);
    const int c = p3 == std::string_view::npos ? -1 : LeadingInt(Trimmed(version.substr(p2 + 1, p3 - p2 - 1)));
    // b decides first; c counts only when b is not 0, 2, 3, 5 or 6.
    if (b == 0 || b == 2 || b == 3 || b == 5 || b == 6)
        return 1;
    if (c >= 10 && c <= 19)
        return 2;
    if (c == 20)
        return 4;
    if (c >= 60)
        return 3;
    return 5;
}
