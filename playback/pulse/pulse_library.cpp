#include "pulse_library.h"

#include "playback/loaded_library.h"

#include <optional>

namespace playback {

namespace {

struct Loading {
    std::optional<PulseLibrary> library;
    std::string failure;
};

Loading load()
{
    Loading result;
    LoadedLibrary library("libpulse.so.0");
    PulseLibrary p{};
    const bool all = library.find("pa_strerror", p.strerror) &&
                     library.find("pa_threaded_mainloop_new", p.threaded_mainloop_new) &&
                     library.find("pa_threaded_mainloop_free", p.threaded_mainloop_free) &&
                     library.find("pa_threaded_mainloop_start", p.threaded_mainloop_start) &&
                     library.find("pa_threaded_mainloop_stop", p.threaded_mainloop_stop) &&
                     library.find("pa_threaded_mainloop_lock", p.threaded_mainloop_lock) &&
                     library.find("pa_threaded_mainloop_unlock", p.threaded_mainloop_unlock) &&
                     library.find("pa_threaded_mainloop_wait", p.threaded_mainloop_wait) &&
                     library.find("pa_threaded_mainloop_signal", p.threaded_mainloop_signal) &&
                     library.find("pa_threaded_mainloop_get_api", p.threaded_mainloop_get_api) &&
                     library.find("pa_context_new", p.context_new) &&
                     library.find("pa_context_unref", p.context_unref) &&
                     library.find("pa_context_connect", p.context_connect) &&
                     library.find("pa_context_disconnect", p.context_disconnect) &&
                     library.find("pa_context_get_state", p.context_get_state) &&
                     library.find("pa_context_set_state_callback", p.context_set_state_callback) &&
                     library.find("pa_context_errno", p.context_errno) &&
                     library.find("pa_context_get_server_info", p.context_get_server_info) &&
                     library.find("pa_context_get_sink_info_by_name", p.context_get_sink_info_by_name) &&
                     library.find("pa_operation_get_state", p.operation_get_state) &&
                     library.find("pa_operation_unref", p.operation_unref) &&
                     library.find("pa_stream_new", p.stream_new) &&
                     library.find("pa_stream_unref", p.stream_unref) &&
                     library.find("pa_stream_connect_playback", p.stream_connect_playback) &&
                     library.find("pa_stream_disconnect", p.stream_disconnect) &&
                     library.find("pa_stream_get_state", p.stream_get_state) &&
                     library.find("pa_stream_set_state_callback", p.stream_set_state_callback) &&
                     library.find("pa_stream_set_write_callback", p.stream_set_write_callback) &&
                     library.find("pa_stream_write", p.stream_write) &&
                     library.find("pa_stream_get_time", p.stream_get_time) &&
                     library.find("pa_stream_update_timing_info", p.stream_update_timing_info) &&
                     library.find("pa_stream_get_timing_info", p.stream_get_timing_info) &&
                     library.find("pa_stream_get_buffer_attr", p.stream_get_buffer_attr);
    if (all)
        result.library = p;
    else
        result.failure = library.failure();
    return result;
}

} // namespace

const PulseLibrary *pulse(std::string &reason)
{
    static const Loading once = load();
    if (!once.library) {
        reason = once.failure;
        return nullptr;
    }
    return &*once.library;
}

} // namespace playback
