// SPDX-License-Identifier: GPL-3.0-or-later
// A line edit that lets through only the typed characters its owner allows
// (the port field: the digits); everything else about it is a plain edit.
#pragma once

#include <QLineEdit>

#include <cstdint>

// The owner configures the filter by setting the members after construction.
// A typed character c passes when m_nLow <= c <= m_nHigh, or c is one of the
// first m_nChars entries of m_aChars (m_nChars outside 0..5 counts as 0 or 5),
// or c lies in one of m_aRanges (low, high inclusive), or c is backspace.
// Fresh, every bound is all ones, so only backspace passes. A character that
// does not pass is dropped silently.
//
// What counts as a typed character: Qt delivers keys, not the character
// messages the filter was made for, so keys are mapped to the characters they
// would type:
// - Ctrl with a letter (or one of @ [ \ ] ^ _) types the control character of
//   that key (Ctrl+A is 1, Ctrl+C 3, Ctrl+V 22, Ctrl+X 24, Ctrl+Z 26) and
//   Ctrl+Backspace types 127: they are dropped unless configured, so the
//   copy, cut, paste, select-all and undo shortcuts do nothing in a filtered
//   field. Shift+Insert, Ctrl+Insert and Shift+Delete, which type nothing,
//   keep working, as does pasting from the context menu: pasted text is not
//   filtered.
// - Backspace types 8 and always passes.
// - Keys that type nothing (Delete, arrows, Home, End, Insert, Page Up/Down)
//   and the dialog keys (Tab, Enter, Esc) are not characters: they behave as
//   in any line edit. So do Alt combinations, which are menu and mnemonic
//   keys (AltGr, seen as Ctrl+Alt, types characters and is filtered).
// - Any other key types the characters of its text, each of which must pass.
// - Text committed by an input method is filtered like typed text: if one of
//   its characters does not pass, the commit is dropped.
// Dropping text onto the field is turned off: the platform's plain edit
// takes no dropped text, and it would slip past the filter.
class CLimitEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CLimitEdit(QWidget* parent = nullptr);

    // Single characters that pass; the first m_nChars are used.
    uint32_t m_aChars[5];
    int32_t m_nChars;
    // The main range, both bounds inclusive.
    uint32_t m_nHigh;
    uint32_t m_nLow;
    // Further ranges: {low, high}, both inclusive.
    uint32_t m_aRanges[3][2];

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool CharPasses(uint32_t c) const;
    bool TextPasses(const QString& text) const;
};
