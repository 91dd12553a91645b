#pragma once

// Hands the memory freed since to the system: the C library keeps what a
// long text took (a paste of megabytes, its sound string) for itself
// otherwise, and the window would hold it for as long as it runs.
void returnFreedMemory();
