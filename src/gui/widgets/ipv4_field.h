// SPDX-License-Identifier: GPL-3.0-or-later
// An IPv4 address field that types like the platform's address control: four
// fields of 0 to 255 between dots, moving on by itself after the third digit.
#pragma once

#include <QLineEdit>
#include <QString>

#include <array>
#include <cstdint>

namespace vistrel {

// Built on one line edit whose text is the dotted address, so that the field
// is one editable text for assistive tools (role EditableText, its value the
// text shown) and keeps the line edit's caret, selection, copy and focus
// handling; the four fields are a model over that text. What the keyboard does:
// - A digit goes into the field under the caret (3 digits at most; a value
//   above 255 becomes 255 at once); the third digit, typed at the end of a
//   field, moves to the next field and selects it.
// - '.' or a blank at the end of a field that is not empty moves to the next
//   field and selects it; elsewhere it does nothing. Other characters are
//   dropped.
// - Backspace at the start of a field moves to the end of the previous one;
//   Delete at the end of a field does nothing; a selection is deleted field
//   by field, the dots stay.
// - The arrows cross a dot in one step, as they move from field to field.
// - Paste: a text with a dot replaces the address (read as setText reads
//   it); digits are typed one by one; anything else is dropped. Undo and
//   redo do nothing. Any other change to the line edit's text (its context
//   menu, assistive tools) is read back into the four fields the same way.
// Shown: the four fields joined by dots, a blank field as nothing ("1..3.4"),
// and an empty box when every field is blank; the address 0 shows "0.0.0.0".
// The line edit's own text() is what is shown; text() below is the address.
class Ipv4Field : public QLineEdit {
    Q_OBJECT

public:
    explicit Ipv4Field(QWidget* parent = nullptr);

    // The address in dotted decimal, a blank field read as 0 ("1.0.3.4");
    // empty when every field is blank.
    QString text() const;
    // Reads up to four parts between dots; each part's leading digits give its
    // value, above 255 taken as 255; a part without digits, or a missing one,
    // leaves its field blank; an empty (or blank) text clears every field.
    void setText(const QString& text);

    // Host order, the first field in the high byte; blank fields read as 0.
    uint32_t address() const;
    void setAddress(uint32_t address);

    bool isBlank() const;
    void clear();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Place {
        int field;
        int offset;
    };

    QString Shown() const;
    int StartOf(int field) const;
    Place Locate(int position) const;
    int PositionOf(Place place) const;
    void Show(Place caret);
    void SelectField(int field);
    void ReadFields(const QString& text);

    void TypeDigit(QChar digit);
    void NextField();
    void Backspace();
    void Delete();
    bool DeleteSelection();
    void Paste(const QString& text);
    void OnTextChanged();

    std::array<QString, 4> m_fields;
    bool m_bShowing = false;
};

}  // namespace vistrel
