/*
 * Turns 1-based tick positions into letter ranges marked in the field; while letters_ is empty,
 * ticks change nothing.
 */
#include "reading_mark.h"

#include "playback/tick.h"
#include "words_field.h"

ReadingMark::ReadingMark(WordsField &field) : field_(field)
{
    lastCode_.setSingleShot(true);
    lastCode_.setInterval(playback::kTickInterval);
    lastCode_.callOnTimeout([this] { end(); });
}

void ReadingMark::startRun(std::vector<FieldLetters> lettersOfCodes)
{
    // Also stops the timer of the previous run, which would otherwise wipe the new letters.
    end();
    letters_ = std::move(lettersOfCodes);
}

void ReadingMark::followTick(std::int32_t position, bool runEnded)
{
    if (letters_.empty())
        return;
    const auto index = static_cast<std::size_t>(position) - 1;
    field_.setMark(position >= 1 && index < letters_.size() ? std::optional(letters_[index]) : std::nullopt);
    if (runEnded)
        lastCode_.start();
}

void ReadingMark::end()
{
    lastCode_.stop();
    // A fresh vector gives the memory back, where clear() would keep its capacity.
    letters_ = std::vector<FieldLetters>();
    field_.setMark(std::nullopt);
}
