#include <climits>
#include <cstdint>

#include "discovery/device_record.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Leading sign and digits, 0 when there are none, clamped to the int range
// like the C library's conversion on a 32-bit long.
int ToInt(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT_MAX} + 1)
            value = int64_t{INT_MAX} + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

int ClassifyFamily(std::string_view version)
{
    const size_t p1 = version.find('.');
    if (p1 == std::string_view::npos || p1 + 1 >= version.size())
        return 5;
    const size_t p2 = version.find('.', p1 + 1);
    if (p2 == std::string_view::npos)
        return 5;
    const int b = ToInt(Trimmed(version.substr(p1 + 1, p2 - p1 - 1)));
    const size_t p3 = version.find('.', p2 + 1);
    const int c = p3 == std::string_view::npos ? -1 : ToInt(Trimmed(version.substr(p2 + 1, p3 - p2 - 1)));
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
