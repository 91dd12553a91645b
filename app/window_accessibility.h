#pragma once

// Makes screen readers announce the main window as a window with its title:
// Qt presents a plain top-level widget as a nameless filler. Installing it
// again does nothing.
void announceMainWindowAsWindow();
