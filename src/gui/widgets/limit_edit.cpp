// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/limit_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// All ones marks an unset bound; no character has that code, so an unset range admits nothing.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kDelete = 127;
constexpr uint32_t kNoCharacter = kAllOnes;

// The control character Ctrl with this key types, or kNoCharacter.
uint32_t ControlCharacter(int key)
{
    // Ctrl+@ gives 0, Ctrl+A gives 1, Ctrl+_ gives 31.
    if (key >= Qt::Key_At && key <= Qt::Key_Underscore)   // @ A..Z [ \ ] ^ _
        return static_cast<uint32_t>(key - Qt::Key_At);
    // Ctrl+Backspace types 127.
    if (key == Qt::Key_Backspace)
        return kDelete;
    return kNoCharacter;
}

bool IsEditingKey(int key)
{
    // Keys that type no text; they always pass the filter.
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

CLimitEdit::CLimitEdit(QWidget* parent)
    : QLineEdit(parent),
      m_aChars{0, 0, 0, 0, 0},
      m_nChars(0),
      m_nHigh(kAllOnes),
      m_nLow(kAllOnes),
      m_aRanges{{kAllOnes, kAllOnes}, {kAllOnes, kAllOnes}, {kAllOnes, kAllOnes}}
{
    // Dropped text would skip the key and input-method checks.
    setAcceptDrops(false);
}

bool CLimitEdit::CharPasses(uint32_t c) const
{
    if (m_nLow <= c && c <= m_nHigh)
        return true;
    // m_nChars is clamped to the five entries of m_aChars.
    const int used = std::clamp(m_nChars, 0, 5);
    for (int i = 0; i < used; ++i)
        if (m_aChars[i] == c)
            return true;
    for (const auto& range : m_aRanges)
        if (range[0] <= c && c <= range[1])
            return true;
    // Character 8 always passes, so Backspace's control character is never blocked.
    return c == kBackspace;
}

bool CLimitEdit::TextPasses(const QString& text) const
{
    // toUcs4 joins surrogate pairs, so characters outside the BMP are checked as one code point.
    for (char32_t c : text.toUcs4())
        if (!CharPasses(c))
            return false;
    return true;
}

void CLimitEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int key = event->key();

    bool passes;
    // Ctrl shortcuts are judged by the control character they would type: Ctrl+C passes only when
    // character 3 is allowed.
    if (ctrl && !alt && ControlCharacter(key) != kNoCharacter)
        passes = CharPasses(ControlCharacter(key));
    else if (key == Qt::Key_Backspace)
        passes = true;
    else if (IsEditingKey(key) || (alt && !ctrl) || event->text().isEmpty())
        passes = true;
    else
        passes = TextPasses(event->text());

    if (!passes) {
        // A blocked key is accepted so that it does not reach the parent either.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    update();
}

void CLimitEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A commit-free event (preedit only) or an allowed commit passes unchanged.
    if (event->commitString().isEmpty() || TextPasses(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Keep the composition going, drop only the committed text.
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&withoutCommit);
    event->accept();
}
