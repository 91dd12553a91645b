#include "words_field.h"

#include <QInputMethodEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The colours of a highlighter pen, apart from the selection's.
const QColor kMarkFill(255, 200, 0, 110);
const QColor kMarkLine(230, 120, 0);
constexpr int kMarkLineWidth = 2;

} // namespace

WordsField::WordsField(QWidget *parent) : LongPasteField(parent) {}

void WordsField::setMark(std::optional<FieldLetters> letters)
{
    if (letters == mark_)
        return;
    mark_ = letters;
    update();
}

void WordsField::paintEvent(QPaintEvent *event)
{
    LongPasteField::paintEvent(event);
    if (mark_ && !composing_ && mark_->from < mark_->to && mark_->to <= displayText().size())
        drawMark(*mark_);
}

void WordsField::inputMethodEvent(QInputMethodEvent *event)
{
    // Letters being composed push the text aside: the mark would miss its letters.
    const bool composing = !event->preeditString().isEmpty();
    if (composing != composing_) {
        composing_ = composing;
        update();
    }
    LongPasteField::inputMethodEvent(event);
}

void WordsField::drawMark(const FieldLetters &letters)
{
    // The text is laid out as the field lays it out, and placed where the
    // field has scrolled it: the cursor shows where, as the field draws its
    // rectangle 5 pixels to the left of the cursor's line.
    QTextLayout layout(displayText(), font());
    QTextOption option = layout.textOption();
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const QRect cursor = cursorRect();
    const qreal origin = cursor.left() + 5 - line.cursorToX(cursorPosition());

    QStyleOptionFrame frame;
    initStyleOption(&frame);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);

    // Letter by letter, as text that runs right to left puts a range in
    // more than one place; spans that touch are one.
    const QString text = displayText();
    std::vector<std::pair<qreal, qreal>> spans;
    for (qsizetype at = letters.from; at < letters.to;) {
        const qsizetype next = at + (text.at(at).isHighSurrogate() && at + 1 < letters.to ? 2 : 1);
        const qreal x0 = origin + line.cursorToX(static_cast<int>(at));
        const qreal x1 = origin + line.cursorToX(static_cast<int>(next));
        if (x0 != x1)
            spans.emplace_back(std::min(x0, x1), std::max(x0, x1));
        at = next;
    }
    std::sort(spans.begin(), spans.end());
    QPainter painter(this);
    painter.setClipRect(contents);
    for (std::size_t i = 0; i < spans.size();) {
        const qreal left = spans[i].first;
        qreal right = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= right + 0.5; ++i)
            right = std::max(right, spans[i].second);
        const QRect box(qRound(left), cursor.top(), qRound(right) - qRound(left), cursor.height());
        painter.fillRect(box, kMarkFill);
        painter.fillRect(box.left(), box.bottom() + 1 - kMarkLineWidth, box.width(), kMarkLineWidth, kMarkLine);
    }
}
