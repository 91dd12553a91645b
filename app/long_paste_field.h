#pragma once

#include <QLineEdit>
#include <QString>

// A line edit that takes a long paste as its new text, not as an edit: an
// edit keeps an undo step for each letter it inserts (16 bytes each, eight
// times the text's own size), which nothing gives back as long as the field
// lives. So a paste of kLongText letters or more cannot be undone; a
// shorter one can, as ever. Pasted by key, by the context menu, by the
// middle button or by a drop, alike.
class LongPasteField : public QLineEdit {
    Q_OBJECT

public:
    explicit LongPasteField(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Puts `text` in place of the selection, or at the cursor, unless it is
    // short (then it is the line edit's to paste, and false).
    bool pasteLong(const QString &text);
};
