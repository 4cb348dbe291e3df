// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/ipv4_field.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

namespace vistrel {

namespace {

constexpr int kFields = 4;
constexpr int kFieldDigits = 3;
constexpr int kFieldMax = 255;

int ValueOf(const QString& field)
{
    // Fields only ever hold up to three ASCII digits; the cap keeps a stray value within a byte.
    return field.isEmpty() ? 0 : std::min(field.toInt(), kFieldMax);
}

// Leading digits of a part as a field: blank without digits, 255 at most.
QString FieldFromPart(QStringView part)
{
    int value = 0;
    int digits = 0;
    // isDigit alone also accepts other scripts' digits, so the code point must be ASCII as well.
    while (digits < part.size() && part[digits].isDigit() && part[digits].unicode() < 128) {
        // Capping at 256 while accumulating keeps long digit runs from overflowing: "300x" reaches
        // 256 and is shown as 255.
        value = std::min(value * 10 + (part[digits].unicode() - '0'), kFieldMax + 1);
        ++digits;
    }
    if (digits == 0)
        return QString();
    // QString::number drops leading zeros, so "007" becomes "7".
    return QString::number(std::min(value, kFieldMax));
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

Ipv4Field::Ipv4Field(QWidget* parent) : QLineEdit(parent)
{
    // Digits and dots only: no input method composing text in the field, and
    // no dropped text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // Every change to the line edit's text is checked against the four fields.
    connect(this, &QLineEdit::textChanged, this, &Ipv4Field::OnTextChanged);
}

QString Ipv4Field::text() const
{
    if (isBlank())
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ValueOf(m_fields[0]))
        .arg(ValueOf(m_fields[1]))
        .arg(ValueOf(m_fields[2]))
        .arg(ValueOf(m_fields[3]));
}

void Ipv4Field::setText(const QString& text)
{
    ReadFields(text);
    Show(Place{0, 0});
}

uint32_t Ipv4Field::address() const
{
    uint32_t address = 0;
    for (const QString& field : m_fields)
        address = (address << 8) | static_cast<uint32_t>(ValueOf(field));
    return address;
}

void Ipv4Field::setAddress(uint32_t address)
{
    for (int i = 0; i < kFields; ++i)
        m_fields[i] = QString::number((address >> (8 * (kFields - 1 - i))) & 0xFF);
    Show(Place{0, 0});
}

bool Ipv4Field::isBlank() const
{
    return std::all_of(m_fields.begin(), m_fields.end(), [](const QString& f) { return f.isEmpty(); });
}

void Ipv4Field::clear()
{
    for (QString& field : m_fields)
        field.clear();
    Show(Place{0, 0});
}

QString Ipv4Field::Shown() const
{
    if (isBlank())
        return QString();
    return m_fields[0] + QLatin1Char('.') + m_fields[1] + QLatin1Char('.') + m_fields[2] + QLatin1Char('.') +
           m_fields[3];
}

int Ipv4Field::StartOf(int field) const
{
    // An all-blank model shows an empty box, so every field starts at 0.
    if (isBlank())
        return 0;
    int start = 0;
    // Each earlier field adds its digits plus one dot.
    for (int i = 0; i < field; ++i)
        start += m_fields[i].size() + 1;
    return start;
}

Ipv4Field::Place Ipv4Field::Locate(int position) const
{
    if (isBlank())
        return Place{0, 0};
    int start = 0;
    for (int i = 0; i < kFields; ++i) {
        int end = start + m_fields[i].size();
        if (position <= end || i == kFields - 1)
            return Place{i, std::clamp(position - start, 0, int(m_fields[i].size()))};
        start = end + 1;
    }
    return Place{0, 0};
}

int Ipv4Field::PositionOf(Place place) const
{
    // The offset is clamped so a caret placed before an edit stays inside a shortened field.
    return StartOf(place.field) + std::min(place.offset, int(m_fields[place.field].size()));
}

void Ipv4Field::Show(Place caret)
{
    // The flag makes OnTextChanged skip this programmatic update; the caret is set afterwards
    // because setText moves it to the end.
    m_bShowing = true;
    QLineEdit::setText(Shown());
    m_bShowing = false;
    setCursorPosition(PositionOf(caret));
}

void Ipv4Field::SelectField(int field)
{
    Show(Place{field, 0});
    // For a blank field the selection is empty and only the caret moves there.
    setSelection(StartOf(field), m_fields[field].size());
}

void Ipv4Field::ReadFields(const QString& text)
{
    // Clearing first leaves missing parts blank; parts after the fourth are ignored, so "10.1"
    // fills two fields.
    for (QString& field : m_fields)
        field.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QList<QStringView> parts = QStringView(trimmed).split(QLatin1Char('.'));
    for (int i = 0; i < kFields && i < parts.size(); ++i)
        m_fields[i] = FieldFromPart(parts[i]);
}

void Ipv4Field::OnTextChanged()
{
    // A change that did not come through the model (context menu, assistive
    // tools, QLineEdit::setText): read it back so that what is shown stays a
    // dotted address.
    if (m_bShowing)
        return;
    const QString now = QLineEdit::text();
    // Text that already matches the model needs no reading back, which also ends the loop after
    // Show.
    if (now == Shown())
        return;
    // The caret is kept by its position in the old text and then located in the new fields.
    const int caret = cursorPosition();
    ReadFields(now);
    Show(Locate(caret));
}

bool Ipv4Field::DeleteSelection()
{
    if (!hasSelectedText())
        return false;
    const int from = selectionStart();
    const int to = from + selectedText().size();
    // The caret is located before the fields change, while the positions still match the text.
    const Place caret = Locate(from);
    int start = 0;
    for (QString& field : m_fields) {
        const int end = start + field.size();
        const int cutFrom = std::max(from, start);
        const int cutTo = std::min(to, end);
        const int next = end + 1;
        if (cutTo > cutFrom)
            field.remove(cutFrom - start, cutTo - cutFrom);
        start = next;
    }
    Show(caret);
    return true;
}

void Ipv4Field::TypeDigit(QChar digit)
{
    // A selection is removed first, so a typed digit replaces it.
    DeleteSelection();
    Place at = Locate(cursorPosition());
    QString& field = m_fields[at.field];
    // A field with three digits drops further digits.
    if (field.size() >= kFieldDigits)
        return;
    field.insert(at.offset, digit);
    ++at.offset;
    // Typing 9 after "30" gives "309", which becomes "255" at once.
    if (field.toInt() > kFieldMax)
        field = QString::number(kFieldMax);
    // The move to the next field happens only when the third digit lands at the end of a field
    // that is not the last.
    if (field.size() == kFieldDigits && at.offset == kFieldDigits && at.field < kFields - 1) {
        SelectField(at.field + 1);
        return;
    }
    Show(at);
}

void Ipv4Field::NextField()
{
    if (hasSelectedText())
        return;
    const Place at = Locate(cursorPosition());
    const QString& field = m_fields[at.field];
    // An empty field, a caret inside a field, or the last field: the key does nothing.
    if (!field.isEmpty() && at.offset == field.size() && at.field < kFields - 1)
        SelectField(at.field + 1);
}

void Ipv4Field::Backspace()
{
    if (DeleteSelection())
        return;
    Place at = Locate(cursorPosition());
    // At offset 0 Backspace only moves to the end of the previous field; nothing is deleted.
    if (at.offset == 0) {
        if (at.field > 0)
            Show(Place{at.field - 1, int(m_fields[at.field - 1].size())});
        return;
    }
    m_fields[at.field].remove(at.offset - 1, 1);
    --at.offset;
    Show(at);
}

void Ipv4Field::Delete()
{
    if (DeleteSelection())
        return;
    const Place at = Locate(cursorPosition());
    if (at.offset < m_fields[at.field].size()) {
        m_fields[at.field].remove(at.offset, 1);
        Show(at);
    }
}

void Ipv4Field::Paste(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Text with a dot is parsed like setText, replacing the whole address.
    if (trimmed.contains(QLatin1Char('.'))) {
        setText(trimmed);
        return;
    }
    if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(), IsAsciiDigit))
        return;
    // Digits go through TypeDigit, so the field moves on as when typing: "1921680" shows
    // "192.168.0.".
    for (QChar c : trimmed)
        TypeDigit(c);
}

void Ipv4Field::keyPressEvent(QKeyEvent* event)
{
    // Accepted by default; only keys passed on to the base class are ignored first.
    event->accept();
    if (event->matches(QKeySequence::Paste)) {
        Paste(QApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // The selection is copied as shown, then removed through the model so the dots stay.
        if (hasSelectedText()) {
            copy();
            DeleteSelection();
        }
        return;
    }
    // Undo and redo are swallowed so the base class never restores an old text.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (event->key()) {
    // Backspace and Delete are handled here whatever the modifiers.
    case Qt::Key_Backspace:
        Backspace();
        return;
    case Qt::Key_Delete:
        Delete();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Ctrl and Alt together count as typing, as on keyboards where AltGr reports both; either one
    // alone is a shortcut.
    const bool typesText = !typed.isEmpty() && typed.front().isPrint() && (ctrl == alt);
    if (!typesText) {
        // Navigation, selection, copy, select-all and the dialog keys.
        event->ignore();
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Characters other than digits, dots and blanks are dropped.
    for (QChar c : typed) {
        if (IsAsciiDigit(c))
            TypeDigit(c);
        else if (c == QLatin1Char('.') || c == QLatin1Char(' '))
            NextField();
    }
}

}  // namespace vistrel
