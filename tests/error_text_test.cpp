/*
 * Runs errorBoxText() over a table of messages and compares what it returns with the text the
 * error box should show.
 */
#include "error_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::u32string message;
    std::u32string shown;
};

TEST(ErrorBoxText, AddsAPeriodOnlyAfterWhatSortsAfterIt)
{
    // The cases sit on both sides of the period: ")" and "-" sort before it and stay bare, "/"
    // comes right after it and gains one.
    const Case cases[] = {
        {U"", U""},
        {U"Not enough timers available", U"Not enough timers available."},
        {U"Done.", U"Done."},
        {U"Stop!", U"Stop!"},
        {U"one, two,", U"one, two,"},
        {U"Why?", U"Why?."},
        {U"Code 7", U"Code 7."},
        {U"pause -", U"pause -"},
        {U"Нет файла", U"Нет файла."},
        {U"ends in space ", U"ends in space "},
        {U"sounds/а.wav\"", U"sounds/а.wav\""},
        {U"(x)", U"(x)"},
        {U"a/", U"a/."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown);
}

} // namespace
