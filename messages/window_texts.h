#pragma once

// The window's own words: Russian, shown as they stand.

#include "message.h"

namespace messages::window {

inline constexpr Text title = fixed("Слогофон");
inline constexpr Text label = fixed("Введите текст");
inline constexpr Text speakCaption = fixed("&Сказать");
inline constexpr Text stopCaption = fixed("С&топ");
inline constexpr Text clearCaption = fixed("&Очистить");
inline constexpr Text exitCaption = fixed("&Выход");
// What a screen reader calls the two fields.
inline constexpr Text wordsField = fixed("Текст");
inline constexpr Text soundStringField = fixed("Звуковая строка");

inline constexpr Text enterText = fixed("Введите текст !!!");

// On the terminal, when there is no screen to show the window on.
inline constexpr Text needsGraphicalSession =
    N_("slogofon: needs a graphical session, and neither an X server nor a Wayland display answers "
       "(DISPLAY, WAYLAND_DISPLAY)");

} // namespace messages::window
