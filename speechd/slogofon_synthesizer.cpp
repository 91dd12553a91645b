#include "slogofon_synthesizer.h"

#include "speech_pace.h"
#include "utterance_plan.h"

#include "messages/speechd_texts.h"
#include "messages/user_language.h"

#include <iostream>
#include <set>

namespace speechd {

namespace {

void log(const std::string &line) { std::cerr << "sd_slogofon: " << line << std::endl; }

} // namespace

SlogofonSynthesizer::SlogofonSynthesizer(playback::InstalledVoices voices, std::string defaultVoice,
                                         std::filesystem::path iconFolder)
    : voices_(std::move(voices)), defaultVoice_(std::move(defaultVoice)), iconFolder_(std::move(iconFolder)),
      output_(std::make_shared<playback::DeviceOutput>(playback::kLinesKeepOpen)), mp_(output_), mp1_(output_)
{
}

SlogofonSynthesizer::~SlogofonSynthesizer()
{
    // The worker ends with the message, and worker_ waits for it.
    silence();
}

void SlogofonSynthesizer::finishRun()
{
    // Joined before the mutex is taken, so that stop() and pause() are not held up by the wait.
    // Before the first message there is no thread to join.
    if (worker_.joinable())
        worker_.join();
    const std::lock_guard lock(mutex_);
    run_.reset();
}

std::optional<std::string> SlogofonSynthesizer::init()
{
    if (!voices_.list().empty())
        return std::nullopt;
    const std::string where = voices_.dataFolder() ? (*voices_.dataFolder() / playback::kSoundsFolder).string()
                                                   : std::string("share/slogofon/sounds");
    return messages::inUserLanguage(messages::Message(messages::speechd::noVoice, {messages::Message(where)}));
}

std::vector<VoiceEntry> SlogofonSynthesizer::voices()
{
    std::vector<VoiceEntry> entries;
    for (const playback::InstalledVoice &voice : voices_.list())
        entries.push_back({voice.name, "ru", "none"});
    return entries;
}

void SlogofonSynthesizer::speak(Utterance utterance, const SpeechSettings &settings, MessageEvents events)
{
    finishRun();
    {
        const std::lock_guard lock(mutex_);
        planning_ = events;
        pauseAsked_ = false;
    }
    // Read and converted on the worker: a long message does not hold up its STOP.
    worker_ = std::jthread([this, utterance = std::move(utterance), settings, events]() mutable {
        play(std::move(utterance), settings, events);
    });
}

void SlogofonSynthesizer::play(Utterance utterance, const SpeechSettings &settings, MessageEvents events)
{
    // A STOP meanwhile ends the conversion: its plan would not be played.
    auto planned = planOf(std::move(utterance), iconFolder_, [this] {
        const std::lock_guard lock(mutex_);
        return planning_.has_value();
    });
    MessagePlan plan;
    double pitch = 1.0;
    if (const auto *icon = std::get_if<IconFile>(&planned)) {
        // Played here, and told by its path as well: the server plays an icon
        // only for a module that hands it its audio, which this one does not.
        plan.icon = playback::SoundFile{icon->path.parent_path(), icon->path.filename().string()};
    } else {
        const auto voice = voices_.find(settings.synthesisVoice.empty() ? defaultVoice_ : settings.synthesisVoice);
        if (!voice) {
            log(*init());
            events.stopped();
            return;
        }
        plan = std::get<MessagePlan>(std::move(planned));
        plan.soundsFolder = voice->sounds;
        pitch = pitchFactor(settings.pitch);
    }
    plan.interval = codeInterval(settings.rate);

    // Each failure once a message: a missing device fails every code.
    auto told = std::make_shared<std::set<std::string>>();
    auto onError = [told](const playback::PlaybackError &error) {
        const std::string text = messages::inUserLanguage(error.message());
        if (told->insert(text).second)
            log(text);
    };
    const MessageRun::Output output{
        [out = output_] { out->open(); }, playback::ringOutOf(output_),
        [out = output_] { return std::chrono::duration_cast<std::chrono::milliseconds>(out->latency()); },
        playback::runLeadOf(output_),
        [out = output_] { return out->losses(); }};
    MessageRun *run = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (!planning_)
            return; // stopped while converted, and told so
        planning_.reset();
        output_->setGain(volumeGain(settings.volume));
        output_->setPitch(pitch);
        run_ = std::make_unique<MessageRun>(mp_, mp1_, std::move(plan), events, output, onError);
        run = run_.get();
        if (pauseAsked_)
            run->pause();
    }
    run->run();
}

void SlogofonSynthesizer::stop()
{
    // On the steady clock, so that the silence after it can be timed from outside.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (logEachStop_)
        log("STOP at " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
            " us of the steady clock");
    silence();
}

void SlogofonSynthesizer::silence()
{
    const std::lock_guard lock(mutex_);
    if (run_) {
        run_->stop();
    } else if (planning_) {
        planning_->stopped();
        planning_.reset();
    }
}

void SlogofonSynthesizer::pause()
{
    const std::lock_guard lock(mutex_);
    if (run_)
        run_->pause();
    else
        pauseAsked_ = planning_.has_value();
}

} // namespace speechd
