/*
 * Fixed replies and events as compile-time views over string literals, which live as long as the
 * program, so one can be kept or passed on without a copy. Codes in the 200s accept, those in the
 * 300s refuse, and those in the 700s report on a message under way. Some codes serve several
 * replies, as 203 does.
 */
#pragma once

// The lines of speech-dispatcher's output module protocol, as the server
// reads them: each ends in LF. A reply of several lines has a '-' after the
// code on all but its last.

#include <string_view>

namespace speechd::reply {

inline constexpr std::string_view initialized = "299 OK LOADED SUCCESSFULLY\n";
inline constexpr std::string_view cannotInit = "399 ERR CANT INIT MODULE\n";
inline constexpr std::string_view receivingMessage = "202 OK RECEIVING MESSAGE\n";
inline constexpr std::string_view speaking = "200 OK SPEAKING\n";
inline constexpr std::string_view cannotSpeak = "301 ERROR CANT SPEAK\n";
// A SET block is answered twice with 203, on opening and on closing; audio and log level blocks
// open with 207 instead.
inline constexpr std::string_view receivingSettings = "203 OK RECEIVING SETTINGS\n";
inline constexpr std::string_view settingsReceived = "203 OK SETTINGS RECEIVED\n";
inline constexpr std::string_view receivingAudio = "207 OK RECEIVING AUDIO SETTINGS\n";
inline constexpr std::string_view audioInitialized = "203 OK AUDIO INITIALIZED\n";
inline constexpr std::string_view audioRefused = "300 MODULE ERROR\n";
inline constexpr std::string_view receivingLogLevel = "207 OK RECEIVING LOGLEVEL SETTINGS\n";
inline constexpr std::string_view logLevelSet = "203 OK LOGLEVEL SET\n";
inline constexpr std::string_view badSyntax = "302 ERROR BAD SYNTAX\n";
inline constexpr std::string_view invalidValue = "303 ERROR INVALID PARAMETER OR VALUE\n";
inline constexpr std::string_view voiceListSent = "200 OK VOICE LIST SENT\n";
inline constexpr std::string_view debuggingOn = "200 OK DEBUGGING ON\n";
inline constexpr std::string_view debuggingOff = "200 OK DEBUGGING OFF\n";
inline constexpr std::string_view unknownCommand = "300 ERR UNKNOWN COMMAND\n";
inline constexpr std::string_view quit = "210 OK QUIT\n";

// Closes a reply whose earlier line, "700-" and the mark's name, says which mark was reached.
inline constexpr std::string_view markEvent = "700 INDEX MARK\n";
inline constexpr std::string_view beginEvent = "701 BEGIN\n";
inline constexpr std::string_view endEvent = "702 END\n";
inline constexpr std::string_view stopEvent = "703 STOP\n";
inline constexpr std::string_view pauseEvent = "704 PAUSE\n";
inline constexpr std::string_view iconEvent = "706 ICON\n";

} // namespace speechd::reply
