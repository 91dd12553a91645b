// Стоп on the PulseAudio stream writes its cut over the sound the server
// still holds queued: from the server's read point on, the queue holds the
// voice faded out where the stream cut it and silence after, just as a render
// with that cut. The stream speaks to a stand-in for libpulse and its server,
// which keeps every frame written where its seek put it and tells how far it
// has read; both kinds of server are tried, the one that rewinds its output
// (PulseAudio) and the one that does not (PipeWire's pulse layer).

#include "temp_folder.h"
#include "playback/mixer.h"
#include "playback/device/pulse/pulse_library.h"
#include "playback/device/pulse/pulse_reason.h"
#include "russian_texts.h"
#include "playback/recording.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using playback::MixFormat;
using playback::Mixer;
using playback::Recording;

constexpr int kRate = 48000;
constexpr MixFormat kFormat{kRate, 2};
constexpr std::int64_t kFrameBytes = 4;
constexpr std::int64_t kMs = kRate / 1000;

// A sound server that holds what was written where its seek put it, reads it
// as the test plays it, and asks for as much as it read.
struct FakeServer {
    bool rewinds = false;
    std::vector<std::int16_t> written; // every frame by its index in the stream
    std::int64_t readFrame = 0;
    std::int64_t writeFrame = 0;
    pa_buffer_attr attr{};
    pa_timing_info timing{};
    pa_mainloop_api api{};
    pa_stream_request_cb_t ask = nullptr;
    void *asker = nullptr;
    // libpulse's error code for a connection that fails, or a stream.
    int connectError = 0;
    int streamError = 0;
    // The latency its sink says it is configured to (0: it says none).
    pa_usec_t sinkLatency = 0;

    void write(const void *data, std::size_t bytes, std::int64_t offset, pa_seek_mode_t seek)
    {
        std::int64_t at = offset / kFrameBytes;
        if (seek == PA_SEEK_RELATIVE)
            at += writeFrame;
        else if (seek == PA_SEEK_RELATIVE_ON_READ)
            at += readFrame;
        else if (seek == PA_SEEK_RELATIVE_END)
            at += static_cast<std::int64_t>(written.size()) / 2;
        const auto *samples = static_cast<const std::int16_t *>(data);
        const auto frames = static_cast<std::int64_t>(bytes) / kFrameBytes;
        written.resize(std::max(written.size(), static_cast<std::size_t>(2 * (at + frames))));
        // What the server has read already is gone: a write there is lost.
        for (std::int64_t n = std::max(at, readFrame) - at; n < frames; ++n)
            for (std::int64_t c = 0; c < 2; ++c)
                written[static_cast<std::size_t>(2 * (at + n) + c)] = samples[2 * n + c];
        writeFrame = at + frames;
    }
    void askFor(std::int64_t frames) { ask(reinterpret_cast<pa_stream *>(this), frames * kFrameBytes, asker); }
    // The server reads one request's worth and asks for it again.
    void play()
    {
        const std::int64_t request = attr.minreq / kFrameBytes;
        readFrame += request;
        askFor(request);
    }
    std::vector<std::int16_t> unread() const
    {
        return {written.begin() + 2 * readFrame, written.end()};
    }
};

// libpulse's first call names no object of the caller's; the one server of
// the test it speaks to.
FakeServer *theServer = nullptr;

template <typename T> FakeServer &serverOf(T *object) { return *reinterpret_cast<FakeServer *>(object); }

playback::PulseLibrary fakeLibpulse()
{
    playback::PulseLibrary pa{};
    // libpulse has no words for a code it does not know.
    pa.pa_strerror = [](int error) -> const char * { return error < PA_ERR_MAX ? "fake server error" : nullptr; };
    pa.pa_threaded_mainloop_new = [] { return reinterpret_cast<pa_threaded_mainloop *>(theServer); };
    pa.pa_threaded_mainloop_free = [](pa_threaded_mainloop *) {};
    pa.pa_threaded_mainloop_start = [](pa_threaded_mainloop *) { return 0; };
    pa.pa_threaded_mainloop_stop = [](pa_threaded_mainloop *) {};
    pa.pa_threaded_mainloop_lock = [](pa_threaded_mainloop *) {};
    pa.pa_threaded_mainloop_unlock = [](pa_threaded_mainloop *) {};
    pa.pa_threaded_mainloop_wait = [](pa_threaded_mainloop *) {};
    pa.pa_threaded_mainloop_signal = [](pa_threaded_mainloop *, int) {};
    pa.pa_threaded_mainloop_get_api = [](pa_threaded_mainloop *loop) { return &serverOf(loop).api; };
    pa.pa_context_new = [](pa_mainloop_api *api, const char *) {
        return reinterpret_cast<pa_context *>(api->userdata);
    };
    pa.pa_context_unref = [](pa_context *) {};
    pa.pa_context_connect = [](pa_context *, const char *, pa_context_flags_t, const pa_spawn_api *) {
        return theServer->connectError != 0 ? -1 : 0;
    };
    pa.pa_context_disconnect = [](pa_context *) {};
    pa.pa_context_get_state = [](const pa_context *) { return PA_CONTEXT_READY; };
    pa.pa_context_set_state_callback = [](pa_context *, pa_context_notify_cb_t, void *) {};
    pa.pa_context_errno = [](const pa_context *) {
        return theServer->connectError != 0 ? theServer->connectError : theServer->streamError;
    };
    pa.pa_context_get_server_info = [](pa_context *context, pa_server_info_cb_t then, void *data) {
        pa_server_info info{};
        info.server_name = serverOf(context).rewinds ? "pulseaudio" : "PulseAudio (on PipeWire 1.0)";
        info.sample_spec = {PA_SAMPLE_S16NE, kRate, 2};
        info.default_sink_name = "out";
        then(context, &info, data);
        return reinterpret_cast<pa_operation *>(context);
    };
    pa.pa_context_get_sink_info_by_name = [](pa_context *context, const char *, pa_sink_info_cb_t then, void *data) {
        pa_sink_info info{};
        info.sample_spec = {PA_SAMPLE_S16NE, kRate, 2};
        info.flags = serverOf(context).rewinds ? PA_SINK_DYNAMIC_LATENCY : PA_SINK_NOFLAGS;
        then(context, &info, 0, data);
        then(context, nullptr, 1, data);
        return reinterpret_cast<pa_operation *>(context);
    };
    pa.pa_context_get_sink_info_by_index = [](pa_context *context, std::uint32_t, pa_sink_info_cb_t then, void *data) {
        pa_sink_info info{};
        info.sample_spec = {PA_SAMPLE_S16NE, kRate, 2};
        info.configured_latency = serverOf(context).sinkLatency;
        then(context, &info, 0, data);
        then(context, nullptr, 1, data);
        return reinterpret_cast<pa_operation *>(context);
    };
    pa.pa_stream_get_device_index = [](const pa_stream *) { return std::uint32_t{0}; };
    pa.pa_operation_get_state = [](const pa_operation *) { return PA_OPERATION_DONE; };
    pa.pa_operation_unref = [](pa_operation *) {};
    pa.pa_stream_new = [](pa_context *context, const char *, const pa_sample_spec *, const pa_channel_map *) {
        return reinterpret_cast<pa_stream *>(context);
    };
    pa.pa_stream_unref = [](pa_stream *) {};
    pa.pa_stream_connect_playback = [](pa_stream *stream, const char *, const pa_buffer_attr *attr, pa_stream_flags_t,
                                       const pa_cvolume *, pa_stream *) {
        FakeServer &server = serverOf(stream);
        server.attr = *attr;
        // A whole queue, asked for a request at a time.
        for (std::int64_t frames = 0; frames < attr->tlength / kFrameBytes; frames += attr->minreq / kFrameBytes)
            server.askFor(attr->minreq / kFrameBytes);
        return 0;
    };
    pa.pa_stream_disconnect = [](pa_stream *) { return 0; };
    pa.pa_stream_get_state = [](const pa_stream *) {
        return theServer->streamError != 0 ? PA_STREAM_FAILED : PA_STREAM_READY;
    };
    pa.pa_stream_set_state_callback = [](pa_stream *, pa_stream_notify_cb_t, void *) {};
    pa.pa_stream_set_write_callback = [](pa_stream *stream, pa_stream_request_cb_t ask, void *data) {
        serverOf(stream).ask = ask;
        serverOf(stream).asker = data;
    };
    pa.pa_stream_write = [](pa_stream *stream, const void *data, std::size_t bytes, pa_free_cb_t, std::int64_t offset,
                            pa_seek_mode_t seek) {
        serverOf(stream).write(data, bytes, offset, seek);
        return 0;
    };
    // What the stand-in has read is heard at once.
    pa.pa_stream_get_time = [](pa_stream *stream, pa_usec_t *time) {
        *time = static_cast<pa_usec_t>(serverOf(stream).readFrame * 1'000'000 / kRate);
        return 0;
    };
    pa.pa_stream_update_timing_info = [](pa_stream *stream, pa_stream_success_cb_t then, void *data) {
        then(stream, 1, data);
        return reinterpret_cast<pa_operation *>(stream);
    };
    pa.pa_stream_get_timing_info = [](pa_stream *stream) -> const pa_timing_info * {
        FakeServer &server = serverOf(stream);
        server.timing.read_index = server.readFrame * kFrameBytes;
        server.timing.write_index = server.writeFrame * kFrameBytes;
        return &server.timing;
    };
    pa.pa_stream_get_buffer_attr = [](pa_stream *stream) -> const pa_buffer_attr * { return &serverOf(stream).attr; };
    return pa;
}

// Two seconds in which every frame holds a sample of its own and none is
// silent (frame n: 1 + n % 30000 on the left, its negative on the right), so
// that where it starts and where it is cut shows.
std::shared_ptr<const Recording> countingRecording()
{
    std::vector<std::int16_t> samples;
    for (std::int64_t n = 0; n < 2 * kRate; ++n) {
        const auto value = static_cast<std::int16_t>(1 + n % 30000);
        samples.insert(samples.end(), {value, static_cast<std::int16_t>(-value)});
    }
    const TempFolder temp("pulse_stream");
    std::ofstream(temp.path() / "count.wav", std::ios::binary) << wav_fixture::pcm16Wav(samples, kRate, 2);
    return std::make_shared<const Recording>(playback::SoundFile{temp.path(), "count.wav"}, kFormat);
}

// Frames [from, from + frames) of `recording` started at frame `start`, cut at `cut` when given.
std::vector<std::int16_t> rendered(const std::shared_ptr<const Recording> &recording, std::int64_t start,
                                   std::optional<std::int64_t> cut, std::int64_t from, std::int64_t frames)
{
    Mixer mixer(kFormat);
    const Mixer::VoiceId voice = mixer.start(recording, start);
    if (cut)
        mixer.cut(voice, *cut);
    std::vector<std::int16_t> out(static_cast<std::size_t>(2 * frames));
    mixer.mix(from, out);
    return out;
}

class StopOverQueue : public testing::TestWithParam<bool> {};

TEST_P(StopOverQueue, CutIsWrittenOverWhatTheServerHoldsQueued)
{
    FakeServer server;
    server.rewinds = GetParam();
    server.api.userdata = &server;
    theServer = &server;
    const playback::PulseLibrary pa = fakeLibpulse();
    playback::WayFailures failures;
    const auto stream = playback::openPulseStream(pa, failures);
    ASSERT_TRUE(stream) << failures.line().english();

    const auto tone = countingRecording();
    const auto voice = stream->start(tone, std::chrono::steady_clock::now());
    // Well into the tone, with the whole queue of it written.
    while (server.readFrame < 300 * kMs)
        server.play();
    ASSERT_TRUE(stream->sounding(voice));
    const auto firstSound = std::find_if(server.written.begin(), server.written.end(), [](auto s) { return s != 0; });
    ASSERT_NE(firstSound, server.written.end()) << "the tone was never written";
    const std::int64_t start = (firstSound - server.written.begin()) / 2;
    const std::int64_t queued = server.writeFrame - server.readFrame;
    ASSERT_GE(queued, 60 * kMs);
    ASSERT_EQ(server.unread(), rendered(tone, start, std::nullopt, server.readFrame, queued));

    stream->cut(voice, std::nullopt);

    const std::vector<std::int16_t> unread = server.unread();
    const std::vector<std::int16_t> uncut = rendered(tone, start, std::nullopt, server.readFrame, queued);
    const auto differs = std::mismatch(unread.begin(), unread.end(), uncut.begin(), uncut.end()).first - unread.begin();
    ASSERT_LT(differs, std::ssize(unread)) << "the queue still holds the tone uncut";
    const std::int64_t cut = server.readFrame + differs / 2;
    // Heard at once: well before the end of what was queued.
    EXPECT_LT(cut - server.readFrame, queued / 2) << "cut " << cut << ", read " << server.readFrame;
    EXPECT_EQ(unread, rendered(tone, start, cut, server.readFrame, queued))
        << "not the faded cut and silence from the read point on";
    EXPECT_FALSE(stream->sounding(voice));

    // Heard out, so that closing the stream does not wait for the fade.
    while (server.readFrame < cut + queued + 100 * kMs)
        server.play();
}

INSTANTIATE_TEST_SUITE_P(Servers, StopOverQueue, testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Rewinding" : "NotRewinding"; });

// A run begun the stream's headroom before now is heard from the first
// frame of its first recording as soon as the server still takes a change,
// on both kinds of server: written over the queue, not after it. And the
// stream tells how long until its last sound has been heard, by the
// server's clock.
class StartOverQueue : public testing::TestWithParam<bool> {};

TEST_P(StartOverQueue, RunBegunItsHeadroomBeforeNowIsHeardFromTheReadPoint)
{
    FakeServer server;
    server.rewinds = GetParam();
    server.api.userdata = &server;
    theServer = &server;
    const playback::PulseLibrary pa = fakeLibpulse();
    playback::WayFailures failures;
    const auto stream = playback::openPulseStream(pa, failures);
    ASSERT_TRUE(stream) << failures.line().english();
    while (server.readFrame < 100 * kMs)
        server.play();
    const std::int64_t queued = server.writeFrame - server.readFrame;
    ASSERT_GE(queued, 40 * kMs);

    const auto tone = countingRecording();
    const auto now = std::chrono::steady_clock::now();
    const auto room = stream->headroom();
    EXPECT_GT(room, stream->latency() - std::chrono::microseconds(queued * 1000 / kMs))
        << "no more than the normal course";
    const auto voice = stream->start(tone, now - room);
    ASSERT_TRUE(stream->sounding(voice));
    const auto firstSound = std::find_if(server.written.begin() + 2 * server.readFrame, server.written.end(),
                                         [](auto s) { return s != 0; });
    ASSERT_NE(firstSound, server.written.end()) << "not written over the queue";
    const std::int64_t start = (firstSound - server.written.begin()) / 2;
    EXPECT_LE(start - server.readFrame, 20 * kMs) << "not heard at once";
    EXPECT_EQ(*firstSound, 1) << "its first frame was not heard";

    while (server.readFrame < start + 500 * kMs)
        server.play();
    const auto left = stream->untilHeard();
    ASSERT_TRUE(left);
    EXPECT_NEAR(static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(*left).count()),
                static_cast<double>((start + 2 * kRate - server.readFrame) * 1000 / kMs), 1000.0);

    while (server.readFrame < start + 2 * kRate + 100 * kMs)
        server.play();
    EXPECT_EQ(stream->untilHeard(), std::chrono::steady_clock::duration{});
}

INSTANTIATE_TEST_SUITE_P(Servers, StartOverQueue, testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Rewinding" : "NotRewinding"; });

// A run's first start that comes late, after the server has read on past
// where its headroom said it could still be written (the run's thread held
// up between asking and starting, on a loaded machine), is placed later
// rather than cut: heard from its first frame, and the stream tells by how
// much. The run's next start, due that much later too, keeps the grid to
// the frame: what the server holds is the render of both.
class LateRunStart : public testing::TestWithParam<bool> {};

TEST_P(LateRunStart, FirstStartIsPlacedLaterWholeAndTheGridMovesWithIt)
{
    FakeServer server;
    server.rewinds = GetParam();
    server.api.userdata = &server;
    theServer = &server;
    const playback::PulseLibrary pa = fakeLibpulse();
    playback::WayFailures failures;
    const auto stream = playback::openPulseStream(pa, failures);
    ASSERT_TRUE(stream) << failures.line().english();
    while (server.readFrame < 100 * kMs)
        server.play();

    const auto tone = countingRecording();
    const auto due = std::chrono::steady_clock::now() - stream->headroom();
    // Held up: the server reads on meanwhile, as the time passes.
    std::this_thread::sleep_for(15ms);
    for (const std::int64_t heldFrom = server.readFrame; server.readFrame < heldFrom + 15 * kMs;)
        server.play();
    const std::int64_t readAtStart = server.readFrame;
    const auto first = stream->startRun(tone, due);
    ASSERT_TRUE(stream->sounding(first.voice));
    EXPECT_GT(first.moved, 0ms) << "placed where the server had read on";
    const auto second = stream->start(tone, due + first.moved + 300ms);
    ASSERT_TRUE(stream->sounding(second));

    const auto firstSound = std::find_if(server.written.begin() + 2 * readAtStart, server.written.end(),
                                         [](auto s) { return s != 0; });
    ASSERT_NE(firstSound, server.written.end()) << "not written over the queue";
    EXPECT_EQ(*firstSound, 1) << "its first frame was not heard";
    const std::int64_t start = (firstSound - server.written.begin()) / 2;
    EXPECT_LE(start - readAtStart, 20 * kMs) << "not heard at once";

    while (server.readFrame < start + 2 * kRate + 400 * kMs)
        server.play();
    Mixer render(kFormat);
    render.start(tone, start);
    render.start(tone, start + 300 * kMs);
    std::vector<std::int16_t> wanted(static_cast<std::size_t>(2 * (2 * kRate + 300 * kMs)));
    render.mix(start, wanted);
    const std::vector<std::int16_t> heard(server.written.begin() + 2 * start,
                                          server.written.begin() + 2 * start + std::ssize(wanted));
    const auto differs = std::mismatch(heard.begin(), heard.end(), wanted.begin()).first - heard.begin();
    EXPECT_EQ(differs, std::ssize(heard)) << "not the render of both, " << differs / 2 << " frames after the first";
}

INSTANTIATE_TEST_SUITE_P(Servers, LateRunStart, testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Rewinding" : "NotRewinding"; });

// On PulseAudio a run's first start is written just past what the sink may
// have mixed already, as far as its latency says: a sink of short latency
// sounds it sooner; one that says none, or a long one, no nearer than a
// rewind takes. Heard from its first frame in every case.
struct SinkCase {
    std::chrono::milliseconds latency; // 0: the sink says none
    std::chrono::milliseconds least;   // from the read point to the first sound
    std::chrono::milliseconds most;
};

void PrintTo(const SinkCase &c, std::ostream *out) { *out << c.latency.count() << " ms"; }

class RunStartOnSink : public testing::TestWithParam<SinkCase> {};

TEST_P(RunStartOnSink, FirstSoundIsWrittenJustPastWhatTheSinkMayHaveMixed)
{
    FakeServer server;
    server.rewinds = true;
    server.sinkLatency = static_cast<pa_usec_t>(std::chrono::microseconds(GetParam().latency).count());
    server.api.userdata = &server;
    theServer = &server;
    const playback::PulseLibrary pa = fakeLibpulse();
    playback::WayFailures failures;
    const auto stream = playback::openPulseStream(pa, failures);
    ASSERT_TRUE(stream) << failures.line().english();
    while (server.readFrame < 100 * kMs)
        server.play();

    const auto tone = countingRecording();
    const auto started = stream->startRun(tone, std::chrono::steady_clock::now() - stream->headroom());
    ASSERT_TRUE(stream->sounding(started.voice));
    const auto firstSound = std::find_if(server.written.begin() + 2 * server.readFrame, server.written.end(),
                                         [](auto s) { return s != 0; });
    ASSERT_NE(firstSound, server.written.end()) << "not written over the queue";
    EXPECT_EQ(*firstSound, 1) << "its first frame was not heard";
    const std::int64_t after = (firstSound - server.written.begin()) / 2 - server.readFrame;
    EXPECT_GE(after, GetParam().least.count() * kMs) << after / kMs << " ms after the read point";
    EXPECT_LE(after, GetParam().most.count() * kMs) << after / kMs << " ms after the read point";
    while (server.readFrame < 3 * kRate)
        server.play();
}

INSTANTIATE_TEST_SUITE_P(Latencies, RunStartOnSink,
                         testing::Values(SinkCase{2ms, 2ms, 7ms}, SinkCase{5ms, 5ms, 10ms}, SinkCase{0ms, 10ms, 15ms},
                                         SinkCase{50ms, 10ms, 15ms}),
                         [](const auto &info) { return std::to_string(info.param.latency.count()) + "ms"; });

struct ServerReason {
    int error;
    const char *libpulse;
    const char *russian;
};

// What libpulse says of a server is Russian in a Russian window: a row for
// each reason a user meets, the system's rows where it passes the system's
// reason on, and its own words after a row saying it failed otherwise.
TEST(PulseReason, LibpulseReasonsAreToldInRussian)
{
    const RussianTexts russian;
    const ServerReason cases[] = {
        {PA_ERR_CONNECTIONREFUSED, "Connection refused", "звуковой сервер не отвечает"},
        {PA_ERR_TIMEOUT, "Timeout", "звуковой сервер не ответил вовремя"},
        {PA_ERR_ACCESS, "Access denied", "звуковой сервер отказывает в доступе"},
        {PA_ERR_AUTHKEY, "No authentication key", "нет ключа доступа к звуковому серверу"},
        {PA_ERR_INVALIDSERVER, "Invalid server", "адрес звукового сервера неверен"},
        {PA_ERR_CONNECTIONTERMINATED, "Connection terminated", "звуковой сервер разорвал соединение"},
        {PA_ERR_KILLED, "Entity killed", "звуковой сервер прекратил воспроизведение"},
        {PA_ERR_VERSION, "Incompatible protocol version", "у звукового сервера другая версия протокола"},
        {PA_ERR_NOENTITY, "No such entity", "нет устройства вывода"},
        {PA_ERR_BUSY, "Device or resource busy", "устройство или ресурс заняты"},
        {PA_ERR_IO, "Input/Output error", "ошибка ввода-вывода"},
        {PA_ERR_PROTOCOL, "Protocol error", "сбой звуковой библиотеки: Protocol error"},
        {PA_ERR_INTERNAL, "Internal error", "сбой звуковой библиотеки: Internal error"},
        {PA_OK, "OK", "Unknown error code"},
        {PA_ERR_MAX + 1, "", "Unknown error code"},
    };
    for (const ServerReason &c : cases)
        EXPECT_EQ(russian(playback::pulseReason(c.error, c.libpulse)).toStdString(), c.russian) << c.libpulse;
    EXPECT_EQ(playback::pulseReason(PA_ERR_CONNECTIONREFUSED, "Connection refused").english(),
              "the sound server does not answer");
}

struct Refusal {
    int connectError;
    int streamError;
    const char *russian;
};

// A server that refuses the connection or the stream: no stream, and the way
// named with why, in the table's words.
TEST(PulseReason, RefusedOpenSaysWhyOnTheWay)
{
    const RussianTexts russian;
    const Refusal cases[] = {
        {PA_ERR_CONNECTIONREFUSED, 0, "PulseAudio: звуковой сервер не отвечает"},
        {PA_ERR_ACCESS, 0, "PulseAudio: звуковой сервер отказывает в доступе"},
        {0, PA_ERR_NOENTITY, "PulseAudio: нет устройства вывода"},
        {0, PA_ERR_PROTOCOL, "PulseAudio: сбой звуковой библиотеки: fake server error"},
        {PA_ERR_MAX + 5, 0, "PulseAudio: Unknown error code"},
    };
    for (const Refusal &c : cases) {
        FakeServer server;
        server.api.userdata = &server;
        server.connectError = c.connectError;
        server.streamError = c.streamError;
        theServer = &server;
        const playback::PulseLibrary pa = fakeLibpulse();
        playback::WayFailures failures;
        EXPECT_FALSE(playback::openPulseStream(pa, failures)) << c.russian;
        EXPECT_EQ(russian(failures.line()).toStdString(), c.russian);
    }
}

} // namespace
