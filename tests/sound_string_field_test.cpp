/*
 * Checks a line edit that holds back a long sound string and lays it out only when somebody edits
 * it or it comes into sight. Until then text() is empty while soundString() already gives the
 * whole string, and the tests compare the two. How focus arrives matters: Tab selects the whole
 * text, while a plain setFocus() leaves the cursor in it.
 */
#include "sound_string_field.h"
#include "widget_waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A string too long to be laid out at once: "nа" repeated.
std::u32string longCodes()
{
    // Grows two codes at a time, so it ends one or two past the limit.
    std::u32string codes;
    while (codes.size() <= SoundStringField::kLaidOutAtOnce)
        codes += U"nа";
    return codes;
}

// The field out of sight below a field the user types in, as in the window.
class SoundStringFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form is 40 high and the sound field starts at 40, so it lies just below the visible
        // part.
        form = std::make_unique<QWidget>();
        form->resize(400, 40);
        words = new QLineEdit(form.get());
        words->setGeometry(0, 0, 400, 20);
        sounds = new SoundStringField(form.get());
        sounds->setGeometry(0, 40, 400, 20);
        QWidget::setTabOrder(words, sounds);
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window; without it the focus checks below would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        words->setFocus();
    }

    void tabInto()
    {
        words->setFocus();
        QTest::keyClick(words, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), sounds);
    }

    // Owns both fields as their parent, so the plain pointers need no delete.
    std::unique_ptr<QWidget> form;
    QLineEdit *words = nullptr;
    SoundStringField *sounds = nullptr;
    const std::u32string codes = longCodes();
};

TEST_F(SoundStringFieldTest, ShortStringIsInTheLineEditAtOnce)
{
    sounds->setSoundString(U"nаnа");
    EXPECT_EQ(sounds->text(), QStringLiteral("nаnа"));
    EXPECT_EQ(sounds->soundString(), U"nаnа");
}

TEST_F(SoundStringFieldTest, TypingChangesTheSoundString)
{
    sounds->setSoundString(U"ма");
    sounds->setFocus();
    QTest::keyClick(sounds, Qt::Key_End);
    QTest::keyClicks(sounds, QStringLiteral("n"));
    EXPECT_EQ(sounds->soundString(), U"маn");
}

TEST_F(SoundStringFieldTest, LongStringIsKeptWhileTabPassesThrough)
{
    sounds->setSoundString(codes);
    EXPECT_EQ(sounds->soundString(), codes);
    tabInto();
    QTest::keyClick(sounds, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), sounds);
    EXPECT_TRUE(sounds->text().isEmpty()) << "laid out though nobody edited it";
    EXPECT_EQ(sounds->soundString(), codes);
}

TEST_F(SoundStringFieldTest, LongStringEnteredByTabIsReplacedByWhatIsTyped)
{
    sounds->setSoundString(codes);
    tabInto();
    // Tab selects a line edit's whole text, so the first letter replaces it.
    QTest::keyClick(sounds, Qt::Key_X);
    EXPECT_EQ(sounds->text(), QStringLiteral("x"));
    EXPECT_EQ(sounds->soundString(), U"x");
    // ... and undoing that brings the whole string back.
    QTest::keyClick(sounds, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sounds->soundString(), codes);
}

TEST_F(SoundStringFieldTest, LongStringIsEditedAtTheCursor)
{
    sounds->setSoundString(codes);
    // This focus reason selects nothing, so Backspace takes just the last code and not the whole
    // string.
    sounds->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(sounds, Qt::Key_Backspace);
    const std::u32string shortened = codes.substr(0, codes.size() - 1);
    EXPECT_EQ(sounds->soundString(), shortened);
    EXPECT_EQ(sounds->text().toStdU32String(), shortened);
    QTest::keyClick(sounds, Qt::Key_Home);
    QTest::keyClick(sounds, Qt::Key_Delete);
    EXPECT_EQ(sounds->soundString(), shortened.substr(1));
}

TEST_F(SoundStringFieldTest, NewLongStringWhileInTheFieldIsTheOneEdited)
{
    sounds->setFocus(Qt::OtherFocusReason);
    sounds->setSoundString(U"ма");
    sounds->setSoundString(codes);
    // The first key lays the string out with the cursor at its end, then moves it one to the left.
    // Each code here is one UTF-16 unit, so positions and codes count alike.
    QTest::keyClick(sounds, Qt::Key_Left);
    EXPECT_EQ(sounds->text().toStdU32String(), codes);
    EXPECT_EQ(sounds->cursorPosition(), static_cast<int>(codes.size()) - 1);
}

TEST_F(SoundStringFieldTest, TextSetOnTheLineEditReplacesAWaitingString)
{
    sounds->setSoundString(codes);
    sounds->setText(QStringLiteral("аб"));
    EXPECT_EQ(sounds->soundString(), U"аб");
    // Focus and a key press would lay out a string still waiting.
    sounds->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(sounds, Qt::Key_End);
    EXPECT_EQ(sounds->text(), QStringLiteral("аб")) << "the old string came back";
}

// A window manager may give the window more room than it asks for.
TEST_F(SoundStringFieldTest, LongStringIsLaidOutOnceTheFieldIsInSight)
{
    sounds->setSoundString(codes);
    // Gives a premature layout the chance to happen before the check.
    QApplication::processEvents();
    ASSERT_TRUE(sounds->text().isEmpty()) << "laid out while out of sight";
    // At 60 high the form shows the field, which spans 40 to 60. The layout may come later from
    // the event loop, hence the wait.
    form->resize(400, 60);
    ASSERT_TRUE(waitUntil([this] { return !sounds->text().isEmpty(); }));
    EXPECT_EQ(sounds->text().toStdU32String(), codes);
}

} // namespace
