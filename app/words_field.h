#pragma once

#include "long_paste_field.h"
#include "spoken_text.h"

#include <optional>

// The text field, which can show a reading mark over letters of its text:
// drawn over the field, as a finger under the line, it is neither a
// selection nor an edit, and keys, the cursor, the selection and the
// clipboard behave as though it were not there.
class WordsField : public LongPasteField {
    Q_OBJECT

public:
    explicit WordsField(QWidget *parent);

    // Nothing for no mark.
    void setMark(std::optional<FieldLetters> letters);
    std::optional<FieldLetters> mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void drawMark(const FieldLetters &letters);

    std::optional<FieldLetters> mark_;
    bool composing_ = false; // an input method shows letters not yet in the text
};
