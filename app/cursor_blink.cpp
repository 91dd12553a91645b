/*
 * Switches the application-wide cursor flash time between 0 and the value saved at construction.
 */
#include "cursor_blink.h"

#include <QGuiApplication>
#include <QStyleHints>

CursorBlink::CursorBlink() : flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
{
}

CursorBlink::~CursorBlink()
{
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void CursorBlink::followTextLength(qsizetype length)
{
    // A length of 16384 already gives 0, no blinking; 16383 still gives the saved time.
    const int wanted = length >= kSteadyFrom ? 0 : flashTime_;
    if (QGuiApplication::styleHints()->cursorFlashTime() != wanted)
        QGuiApplication::styleHints()->setCursorFlashTime(wanted);
}
