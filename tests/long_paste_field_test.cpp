// The words field takes a long paste as its new text, keeping no undo step
// for each letter, by every way a paste comes; a short paste stays an edit
// that can be undone.

#include "long_paste_field.h"
#include "long_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// With its drop open to the test: a drop sent as an event needs a drag
// under way to be delivered.
struct DroppedOn : LongPasteField {
    DroppedOn() : LongPasteField(nullptr) {}
    using LongPasteField::dropEvent;
};

struct Way {
    const char *name;
    // Pastes the clipboard's text into the field at its cursor.
    std::function<void(DroppedOn &)> paste;
    bool replacesSelection; // a drop goes where it is dropped, the selection let go
};

void PrintTo(const Way &way, std::ostream *out) { *out << way.name; }

void byKey(DroppedOn &field)
{
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}

void byMenu(DroppedOn &field)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, field.rect().center(), field.mapToGlobal(field.rect().center()));
    QApplication::sendEvent(&field, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu";
    for (QAction *action : menu->actions()) {
        // Found by its words, in whatever language the field's menu speaks.
        if (action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste"))
            action->trigger();
    }
    menu->close();
}

void byDrop(DroppedOn &field)
{
    QMimeData data;
    data.setText(QGuiApplication::clipboard()->text());
    // Dropped where the cursor stands.
    QPoint at(0, field.height() / 2);
    while (at.x() < field.width() && field.cursorPositionAt(at) != field.cursorPosition())
        at.rx() += 1;
    ASSERT_LT(at.x(), field.width());
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    field.dropEvent(&event);
}

class long_paste_field : public ::testing::TestWithParam<Way> {
protected:
    long_paste_field()
    {
        field_.setText(QStringLiteral("аб в"));
        field_.show();
        field_.setFocus();
        field_.setCursorPosition(2);
    }
    ~long_paste_field() override { QGuiApplication::clipboard()->clear(); }

    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        GetParam().paste(field_);
        QApplication::processEvents();
    }

    DroppedOn field_;
};

TEST_P(long_paste_field, LongPasteIsTheNewTextAndKeepsNoUndo)
{
    const QString pasted(kLongText, u'я');
    paste(pasted);
    EXPECT_EQ(field_.text(), QStringLiteral("аб") + pasted + QStringLiteral(" в"));
    EXPECT_EQ(field_.cursorPosition(), 2 + kLongText);
    EXPECT_FALSE(field_.isUndoAvailable());
}

TEST_P(long_paste_field, LongPasteTakesThePlaceOfTheSelection)
{
    field_.setSelection(1, 2); // "б "
    const QString pasted(kLongText + 5, u'ю');
    paste(pasted);
    EXPECT_EQ(field_.text(), GetParam().replacesSelection ? QStringLiteral("а") + pasted + QStringLiteral("в")
                                                          : QStringLiteral("аб ") + pasted + QStringLiteral("в"));
    EXPECT_FALSE(field_.hasSelectedText());
    EXPECT_FALSE(field_.isUndoAvailable());
}

TEST_P(long_paste_field, ShortPasteIsAnEditThatCanBeUndone)
{
    const QString pasted(kLongText - 1, u'я');
    paste(pasted);
    EXPECT_EQ(field_.text(), QStringLiteral("аб") + pasted + QStringLiteral(" в"));
    ASSERT_TRUE(field_.isUndoAvailable());
    field_.undo();
    EXPECT_EQ(field_.text(), QStringLiteral("аб в"));
}

INSTANTIATE_TEST_SUITE_P(Ways, long_paste_field,
                         ::testing::Values(Way{"key", byKey, true}, Way{"menu", byMenu, true}, Way{"drop", byDrop, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
