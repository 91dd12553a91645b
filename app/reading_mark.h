#pragma once

#include "spoken_text.h"

#include <QTimer>

#include <cstdint>
#include <vector>

class WordsField;

// Follows a run in the text field: the mark stands on the letters that the
// code of the latest tick was made from. The last code keeps it for one
// period, while it sounds; then, at Стоп, or once either field has been
// edited (the letters no longer hold), it goes until the next run.
class ReadingMark {
public:
    explicit ReadingMark(WordsField &field);

    // A new run of codes made from these letters, one for each code; nothing
    // is marked until its first tick.
    void startRun(std::vector<FieldLetters> lettersOfCodes);
    // The tick took the code at 1-based `position`; `runEnded` when it was the last.
    void followTick(std::int32_t position, bool runEnded);
    void end();

private:
    WordsField &field_;
    std::vector<FieldLetters> letters_; // empty once the mark has ended
    QTimer lastCode_;
};
