// The reading mark in the text field: on which letters it stands at each
// tick, when it goes, and that it is no selection and no edit. What the
// screen shows is reading_mark_x11's, what a screen reader is told the
// accessibility test's.

#include "long_text.h"
#include "spoken_text.h"
#include "window_fixture.h"
#include "words_field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

void PrintTo(const FieldLetters &letters, std::ostream *out) { *out << '[' << letters.from << ", " << letters.to << ')'; }

namespace {

using Mark = std::optional<FieldLetters>;

class ReadingMarkTest : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override
    {
        makeWindow(std::make_unique<FakeTimer>());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    WordsField *words() const { return child<WordsField>("txtWords"); }
    Mark mark() const { return words()->mark(); }
    // Ticks once; the mark that the tick leaves.
    Mark tick()
    {
        window->tmrTimer();
        return mark();
    }
};

TEST_F(ReadingMarkTest, FollowsEachTickOntoTheLettersOfItsCode)
{
    // nа-одиндва: the pair "ня", the space, "1" for four codes, "2" for three.
    speak(QStringLiteral("ня 12"));
    EXPECT_EQ(mark(), Mark()) << "nothing is marked before the first code";
    const std::vector<Mark> expected{
        FieldLetters{0, 2}, FieldLetters{0, 2}, FieldLetters{2, 3}, FieldLetters{3, 4}, FieldLetters{3, 4},
        FieldLetters{3, 4}, FieldLetters{3, 4}, FieldLetters{4, 5}, FieldLetters{4, 5}, FieldLetters{4, 5},
    };
    std::vector<Mark> seen;
    while (window->timer().enabled())
        seen.push_back(tick());
    EXPECT_EQ(seen, expected);

    // The last code keeps its mark while it sounds, a period, and no longer.
    EXPECT_EQ(mark(), (Mark{FieldLetters{4, 5}}));
    EXPECT_TRUE(waitUntil([this] { return !mark(); }, 5000)) << "the mark stays after the run";
}

TEST_F(ReadingMarkTest, StopTakesTheMarkAway)
{
    speak(QStringLiteral("мама"));
    ASSERT_EQ(tick(), (Mark{FieldLetters{0, 1}}));
    button("btnStop")->click();
    EXPECT_EQ(mark(), Mark());
    // Spoken again, the mark starts over from the first letter.
    button("btnSpeak")->click();
    EXPECT_EQ(mark(), Mark());
    EXPECT_EQ(tick(), (Mark{FieldLetters{0, 1}}));
}

// After an edit of either field the letters no longer hold: the mark goes,
// and the run goes on without it.
struct Edit {
    const char *name;
    std::function<void(WindowFixture &)> make;
};

void PrintTo(const Edit &edit, std::ostream *out) { *out << edit.name; }

class ReadingMarkEdits : public ReadingMarkTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(ReadingMarkEdits, TakeTheMarkAwayForTheRestOfTheRun)
{
    speak(QStringLiteral("мама"));
    ASSERT_EQ(tick(), (Mark{FieldLetters{0, 1}}));
    GetParam().make(*this);
    EXPECT_EQ(mark(), Mark());
    EXPECT_EQ(tick(), Mark()) << "the next tick brings it back";
    EXPECT_TRUE(window->timer().enabled()) << "the run goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ReadingMarkEdits,
    ::testing::Values(Edit{"typing_in_the_text",
                           [](WindowFixture &w) { QTest::keyClick(w.field("txtWords"), Qt::Key_A, Qt::NoModifier); }},
                      Edit{"pasting_into_the_text",
                           [](WindowFixture &w) {
                               QGuiApplication::clipboard()->setText(QStringLiteral("ы"));
                               w.field("txtWords")->paste();
                           }},
                      Edit{"clearing_the_text", [](WindowFixture &w) { w.button("btnClear")->click(); }},
                      Edit{"typing_in_the_sound_string",
                           [](WindowFixture &w) {
                               w.field("txtText")->setFocus();
                               QTest::keyClick(w.field("txtText"), Qt::Key_Backspace);
                           }}),
    [](const auto &info) { return std::string(info.param.name); });

// Text set from outside, as a screen reader may, is an edit like any other.
TEST_F(ReadingMarkTest, TextSetFromOutsideTakesTheMarkAway)
{
    speak(QStringLiteral("мама"));
    ASSERT_TRUE(tick());
    field("txtWords")->setText(QStringLiteral("папа"));
    EXPECT_EQ(tick(), Mark());
}

// The keys, the cursor, the selection and the clipboard are the field's as
// they were: the mark is drawn over it and nothing more.
TEST_F(ReadingMarkTest, IsNeitherSelectionNorEdit)
{
    QLineEdit *text = field("txtWords");
    text->setFocus();
    speak(QStringLiteral("мама мыла"));
    text->setSelection(1, 2);
    const bool undoable = text->isUndoAvailable();
    const bool modified = text->isModified();
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    EXPECT_EQ(text->selectedText(), QStringLiteral("ам"));
    EXPECT_EQ(text->cursorPosition(), 3);
    EXPECT_EQ(text->isUndoAvailable(), undoable);
    EXPECT_EQ(text->isModified(), modified);
    EXPECT_EQ(text->text(), QStringLiteral("мама мыла"));

    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ам"));
    EXPECT_TRUE(mark()) << "copying is no edit";
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(focus(), field("txtText")) << "Tab goes on to the sound string";
    EXPECT_TRUE(mark());
}

// A box the tick opens waits for the user: the mark stands on the code whose
// recording is missing by then.
TEST_F(ReadingMarkTest, StandsOnTheCodeWhoseRecordingIsMissing)
{
    missing = {"sounds/м.wav"};
    speak(QStringLiteral("ам"));
    std::vector<Mark> atTheBox;
    const BoxCloser boxes([&](const QString &text) {
        atTheBox.push_back(mark());
        return text;
    });
    window->tmrTimer();
    window->tmrTimer();
    waitUntil([&] { return !boxes.shown.empty(); });
    EXPECT_EQ(atTheBox, (std::vector<Mark>{FieldLetters{1, 2}}));
}

// Each repaint of a field this long holds the ticks back: it is not marked.
TEST_F(ReadingMarkTest, VeryLongTextIsNotMarked)
{
    speak(QString(kLongText, u'а') + QStringLiteral("б"));
    EXPECT_EQ(tick(), Mark());
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("аб"));
    speak(QString(kLongText - 1, u'а'));
    EXPECT_EQ(tick(), (Mark{FieldLetters{0, kLongText - 1}}));
}

// Where each code's letters are in the field, which counts in UTF-16.
struct Letters {
    const char *name;
    QString typed;
    std::u32string codes;
    std::vector<FieldLetters> letters;
};

void PrintTo(const Letters &c, std::ostream *out) { *out << c.name; }

class SpokenTextTest : public ::testing::TestWithParam<Letters> {};

TEST_P(SpokenTextTest, GivesEachCodeItsLettersInTheField)
{
    const SpokenText spoken = spokenText(GetParam().typed);
    EXPECT_TRUE(spoken.codes == GetParam().codes);
    EXPECT_EQ(spoken.letters, GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpokenTextTest,
    ::testing::Values(
        Letters{"pairs", QStringLiteral("няня"), U"nаnа", {{0, 2}, {0, 2}, {2, 4}, {2, 4}}},
        Letters{"digit", QStringLiteral("2"), U"два", {{0, 1}, {0, 1}, {0, 1}}},
        // A letter typed as a base and a combining mark is one letter of two characters.
        Letters{"decomposed", QStringLiteral("и\u0306я"), U"ййа", {{0, 2}, {2, 3}, {2, 3}}},
        Letters{"decomposed_pair", QStringLiteral("не\u0308"), U"nо", {{0, 3}, {0, 3}}},
        // Past the Basic Multilingual Plane a character is two in the field.
        Letters{"astral", QStringLiteral("😀😀н"), U"😀н", {{0, 4}, {4, 5}}},
        Letters{"empty", QString(), U"", {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
