/*
 * Catches pastes by key, context menu, middle button and drop before QLineEdit handles them, and
 * gives long ones to pasteLong, which rebuilds the whole text with setText so that no undo step is
 * kept. What is short, or meant for a read-only field, falls through to the line edit's own
 * handling.
 */
#include "long_paste_field.h"

#include "long_text.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

LongPasteField::LongPasteField(QWidget *parent) : QLineEdit(parent) {}

bool LongPasteField::pasteLong(const QString &text)
{
    if (text.size() < kLongText || isReadOnly())
        return false;
    // Read before setText, which drops the selection and moves the cursor. With "cd" selected in
    // "abcdef", from is 2 and replaced is 2, so the result is "ab", the pasted text, "ef".
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype replaced = hasSelectedText() ? selectionLength() : 0;
    const QString now = this->text();
    QString pasted = now.left(from) + text + now.mid(from + replaced);
    pasted.truncate(maxLength());
    setText(pasted);
    // Just after the pasted letters, or at the end if truncation cut into them.
    setCursorPosition(static_cast<int>(std::min<qsizetype>(from + text.size(), pasted.size())));
    return true;
}

void LongPasteField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) && pasteLong(QGuiApplication::clipboard()->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LongPasteField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // Known by its words, as the line edit names none of its actions.
    for (QAction *action : menu->actions()) {
        // The text may carry its shortcut after a tab, so only the part before it is compared, in
        // the language the line edit itself is translated to.
        if (action->text().section(u'\t', 0, 0) != QLineEdit::tr("&Paste"))
            continue;
        // Without this the line edit's own slot would paste the text a second time.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] {
            if (!pasteLong(QGuiApplication::clipboard()->text()))
                paste();
        });
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LongPasteField::mouseReleaseEvent(QMouseEvent *event)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        const QString selection = clipboard->text(QClipboard::Selection);
        if (selection.size() >= kLongText) {
            deselect();
            pasteLong(selection);
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LongPasteField::dropEvent(QDropEvent *event)
{
    const QString text = event->mimeData()->text();
    // A drag that began in this field is left to QLineEdit, which can move the letters instead of
    // copying them.
    if (event->source() != this && text.size() >= kLongText && !isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteLong(text);
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}
