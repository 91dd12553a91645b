/*
 * Finishes a message for display; an empty one stays empty.
 */
#include "error_text.h"

std::u32string errorBoxText(std::u32string_view message)
{
    std::u32string text(message);
    if (!text.empty() && text.back() > U'.')
        text += U'.';
    return text;
}
