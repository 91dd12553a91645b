#pragma once

// What the window can be shown on, asked before Qt starts: without a screen
// Qt aborts with a page of its own messages.
enum class GraphicalSession {
    X11,         // an X server answers (XWayland's too)
    WaylandOnly, // a Wayland compositor and no X server
    OtherPlatform, // QT_QPA_PLATFORM names a platform that needs neither
    None,
};

GraphicalSession graphicalSession();

// On X the window is centred and decorated as it is laid out; a Wayland
// client can place neither. Tells Qt to start on X where there is one,
// unless the user named a platform. Returns false when there is no screen.
bool chooseWindowPlatform();
