/*
 * Fills a table of libpulse functions by looking each one up by name in the library loaded at run
 * time, and hands that table out. The library is named once, in a static object built on the first
 * request, and the lookup function is given to that object. Later requests use the same object.
 */
#include "pulse_library.h"

#include "playback/loaded_library.h"

namespace playback {

namespace {

// True only when every function was found. The chain stops at the first one missing and leaves the
// entries after it untouched, so a table for which this returned false must not be called through.
bool fill(LoadedLibrary &l, PulseLibrary &table)
{
    // The text is the exported symbol and the second argument the entry that receives it. The
    // compiler cannot compare the two, so a name paired with the wrong entry would show only when
    // it is called. An entry added to the table needs its own line here, or it is never looked up.
    return l.find("pa_strerror", table.strerror) &&
           l.find("pa_threaded_mainloop_new", table.threaded_mainloop_new) &&
           l.find("pa_threaded_mainloop_free", table.threaded_mainloop_free) &&
           l.find("pa_threaded_mainloop_start", table.threaded_mainloop_start) &&
           l.find("pa_threaded_mainloop_stop", table.threaded_mainloop_stop) &&
           l.find("pa_threaded_mainloop_lock", table.threaded_mainloop_lock) &&
           l.find("pa_threaded_mainloop_unlock", table.threaded_mainloop_unlock) &&
           l.find("pa_threaded_mainloop_wait", table.threaded_mainloop_wait) &&
           l.find("pa_threaded_mainloop_signal", table.threaded_mainloop_signal) &&
           l.find("pa_threaded_mainloop_get_api", table.threaded_mainloop_get_api) &&
           l.find("pa_context_new", table.context_new) &&
           l.find("pa_context_unref", table.context_unref) &&
           l.find("pa_context_connect", table.context_connect) &&
           l.find("pa_context_disconnect", table.context_disconnect) &&
           l.find("pa_context_get_state", table.context_get_state) &&
           l.find("pa_context_set_state_callback", table.context_set_state_callback) &&
           l.find("pa_context_errno", table.context_errno) &&
           l.find("pa_context_get_server_info", table.context_get_server_info) &&
           l.find("pa_context_get_sink_info_by_name", table.context_get_sink_info_by_name) &&
           l.find("pa_operation_get_state", table.operation_get_state) &&
           l.find("pa_operation_unref", table.operation_unref) &&
           l.find("pa_stream_new", table.stream_new) &&
           l.find("pa_stream_unref", table.stream_unref) &&
           l.find("pa_stream_connect_playback", table.stream_connect_playback) &&
           l.find("pa_stream_disconnect", table.stream_disconnect) &&
           l.find("pa_stream_get_state", table.stream_get_state) &&
           l.find("pa_stream_set_state_callback", table.stream_set_state_callback) &&
           l.find("pa_stream_set_write_callback", table.stream_set_write_callback) &&
           l.find("pa_stream_write", table.stream_write) &&
           l.find("pa_stream_get_time", table.stream_get_time) &&
           l.find("pa_stream_update_timing_info", table.stream_update_timing_info) &&
           l.find("pa_stream_get_timing_info", table.stream_get_timing_info) &&
           l.find("pa_stream_get_buffer_attr", table.stream_get_buffer_attr);
}

} // namespace

const PulseLibrary *pulse(std::string &reason)
{
    // Built once even when several threads ask first together, since the language guards a local
    // static. The name carries the library's ABI number, which is what a system has without the
    // development files.
    static const LoadedTable<PulseLibrary> once("libpulse.so.0", fill);
    return once.get(reason);
}

} // namespace playback
