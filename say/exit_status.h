#pragma once

// What slogofon-say returns, as the manual page lists it. A signal that ends
// the program gives 128 + its number, as the shell reports it.
namespace say {

inline constexpr int statusOk = 0;
inline constexpr int statusFailed = 1; // a recording, the sound card or the output
inline constexpr int statusUsage = 2;  // the command line or the text

} // namespace say
