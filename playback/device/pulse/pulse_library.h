#pragma once

#include "playback/device/loaded_library.h"
#include "playback/device/output_stream.h"

#include <pulse/pulseaudio.h>

#include <memory>
#include <string>

namespace playback {

// The part of libpulse the stream calls, loaded at its first use rather than
// at start-up, which it would slow down with its twenty-odd libraries.
#define SLOGOFON_PULSE_FUNCTIONS(F)                                                             \
    F(pa_strerror)                                                                              \
    F(pa_threaded_mainloop_new) F(pa_threaded_mainloop_free) F(pa_threaded_mainloop_start)      \
    F(pa_threaded_mainloop_stop) F(pa_threaded_mainloop_lock) F(pa_threaded_mainloop_unlock)    \
    F(pa_threaded_mainloop_wait) F(pa_threaded_mainloop_signal) F(pa_threaded_mainloop_get_api) \
    F(pa_context_new) F(pa_context_unref) F(pa_context_connect) F(pa_context_disconnect)        \
    F(pa_context_get_state) F(pa_context_set_state_callback) F(pa_context_errno)                \
    F(pa_context_get_server_info) F(pa_context_get_sink_info_by_name)                           \
    F(pa_context_get_sink_info_by_index) F(pa_stream_get_device_index)                          \
    F(pa_operation_get_state) F(pa_operation_unref)                                             \
    F(pa_stream_new) F(pa_stream_unref) F(pa_stream_connect_playback) F(pa_stream_disconnect)   \
    F(pa_stream_get_state) F(pa_stream_set_state_callback) F(pa_stream_set_write_callback)      \
    F(pa_stream_write) F(pa_stream_get_time) F(pa_stream_update_timing_info)                    \
    F(pa_stream_get_timing_info) F(pa_stream_get_buffer_attr)

SLOGOFON_LIBRARY_TABLE(PulseLibrary, SLOGOFON_PULSE_FUNCTIONS);

// openPulseStream(failures) on the functions of `pa`, which outlives the
// stream: libpulse's own, or a test's stand-in for a server.
std::unique_ptr<OutputStream> openPulseStream(const PulseLibrary &pa, WayFailures &failures);

} // namespace playback
