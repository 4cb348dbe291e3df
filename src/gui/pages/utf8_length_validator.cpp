// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/utf8_length_validator.h"

namespace vistrel {

Utf8LengthValidator::Utf8LengthValidator(int maxBytes, QObject* parent) : QValidator(parent), m_nMaxBytes(maxBytes)
{
}

bool Utf8LengthValidator::Fits(const QString& text) const
{
    // Counts UTF-8 bytes, not characters. With a 31-byte limit, 31 ASCII letters fit, but only 15
    // two-byte letters (30 bytes).
    return text.toUtf8().size() <= m_nMaxBytes;
}

QValidator::State Utf8LengthValidator::validate(QString& input, int&) const
{
    // Never Intermediate, so an over-long change is refused outright instead of being kept for
    // correction.
    return Fits(input) ? Acceptable : Invalid;
}

}  // namespace vistrel
