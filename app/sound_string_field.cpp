/*
 * Keeps the sound string in codes_ and puts off handing a long one to the line edit:
 * setSoundString leaves the edit empty and sets waiting_, and layOut fills it once an event needs
 * the text. Edits flow the other way, from textChanged through takeEdit into codes_, with
 * settingOwnText_ telling the field's own changes from the user's.
 */
#include "sound_string_field.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// Keys that only move on to another control or hold a modifier: passing
// through the field with them needs no text.
bool leavesTextAlone(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift is not tested, so Shift+Tab passes through as well.
        return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

SoundStringField::SoundStringField(QWidget *parent) : QLineEdit(parent)
{
    // What the user types, pastes or undoes becomes the sound string.
    connect(this, &QLineEdit::textChanged, this, &SoundStringField::takeEdit);
}

void SoundStringField::setSoundString(std::u32string codes)
{
    const bool layOutNow = codes.size() <= kLaidOutAtOnce || QAccessible::isActive();
    // A string that has to wait empties the edit, so that the previous codes do not stay in it.
    setOwnText(layOutNow ? QString::fromStdU32String(codes) : QString());
    codes_ = std::move(codes);
    waiting_ = !layOutNow;
    selectOnLayOut_ = false;
}

bool SoundStringField::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // The text must be in place before the base class handles the key: a letter typed into the
        // still empty edit would reach takeEdit and replace the whole of codes_.
        if (!leavesTextAlone(*static_cast<QKeyEvent *>(event)))
            layOut();
        break;
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    // In sight after all: a window manager that gave the window more room.
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
        layOut();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void SoundStringField::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // The base class would select an edit that is still empty, so the selection is remembered for
    // layOut to make.
    selectOnLayOut_ = waiting_ && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                   reason == Qt::ShortcutFocusReason);
    if (QAccessible::isActive())
        layOut();
    QLineEdit::focusInEvent(event);
}

void SoundStringField::focusOutEvent(QFocusEvent *event)
{
    selectOnLayOut_ = false;
    QLineEdit::focusOutEvent(event);
}

void SoundStringField::layOut()
{
    if (!waiting_)
        return;
    waiting_ = false;
    setOwnText(QString::fromStdU32String(codes_));
    if (selectOnLayOut_)
        selectAll();
    selectOnLayOut_ = false;
}

void SoundStringField::setOwnText(const QString &text)
{
    settingOwnText_ = true;
    setText(text);
    settingOwnText_ = false;
}

void SoundStringField::takeEdit()
{
    // setText emits textChanged at once; without this check, laying out a string would emit
    // edited() as if the user had changed it.
    if (settingOwnText_)
        return;
    codes_ = text().toStdU32String();
    waiting_ = false;
    emit edited();
}
