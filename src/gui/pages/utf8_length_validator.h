// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a line edit's text within a fixed number of UTF-8 bytes, the size of
// the record field it is stored in, so nothing typed ever has to be cut.
#pragma once

#include <QValidator>

namespace vistrel {

// A change that would make the text longer than the limit in UTF-8 is
// refused whole (a typed character, an input method's commit, a paste), so
// the user simply cannot type more; shorter texts pass unchanged.
class Utf8LengthValidator : public QValidator {
    Q_OBJECT

public:
    Utf8LengthValidator(int maxBytes, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    int maxBytes() const { return m_nMaxBytes; }
    bool Fits(const QString& text) const;

private:
    int m_nMaxBytes;
};

}  // namespace vistrel
