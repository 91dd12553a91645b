#pragma once

#include "playback/installed/installed_voices.h"
#include "message_run.h"

#include "speechd/protocol/synthesizer.h"

#include "playback/live_player.h"
#include "playback/device/device_output.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>

namespace speechd {

// Слогофон behind the protocol: each message converted as the window
// converts a text and played on two players of one sound output, on a
// thread of its own, so that the protocol goes on reading (STOP above all).
class SlogofonSynthesizer final : public Synthesizer {
public:
    // `defaultVoice`: the voice taken when the server names none that is
    // installed (empty: the default one); `iconFolder`: where the server's
    // sound icons are.
    SlogofonSynthesizer(playback::InstalledVoices voices, std::string defaultVoice, std::filesystem::path iconFolder);
    ~SlogofonSynthesizer() override;
    SlogofonSynthesizer(const SlogofonSynthesizer &) = delete;
    SlogofonSynthesizer &operator=(const SlogofonSynthesizer &) = delete;

    // Logs each STOP with the time it came, for a bench or a test to time
    // the silence after it.
    void logEachStop(bool on) { logEachStop_ = on; }

    std::optional<std::string> init() override;
    std::vector<VoiceEntry> voices() override;
    void speak(Utterance utterance, const SpeechSettings &settings, MessageEvents events) override;
    void stop() override;
    void pause() override;

private:
    // On the worker: the message converted, then run.
    void play(Utterance utterance, const SpeechSettings &settings, MessageEvents events);
    void silence();
    void finishRun();

    playback::InstalledVoices voices_;
    std::string defaultVoice_;
    std::filesystem::path iconFolder_;
    bool logEachStop_ = false;
    std::shared_ptr<playback::DeviceOutput> output_;
    playback::LivePlayer mp_;
    playback::LivePlayer mp1_;
    std::mutex mutex_; // over run_, planning_ and pauseAsked_
    std::unique_ptr<MessageRun> run_;
    // A message whose run is not made yet: a STOP meanwhile is told at once.
    std::optional<MessageEvents> planning_;
    bool pauseAsked_ = false;
    // Last, so that the synthesizer's end waits for the thread's before
    // the run, the players and the output it uses go.
    std::jthread worker_;
};

} // namespace speechd
