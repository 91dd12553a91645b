#include "slogofon_synthesizer.h"

#include "mark_positions.h"
#include "speech_pace.h"

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "messages/speechd_texts.h"
#include "messages/user_language.h"

#include <iostream>
#include <set>

namespace speechd {

namespace {

void log(const std::string &line) { std::cerr << "sd_slogofon: " << line << std::endl; }

// The text as the window would be given it, and where its marks fall in it.
MessagePlan planOf(const Utterance &utterance)
{
    MessagePlan plan;
    const std::string &utf8 = utterance.text.text;
    std::u32string text;
    std::vector<std::size_t> offsets;
    std::size_t from = 0;
    for (const IndexMark &mark : utterance.text.marks) {
        const std::size_t to = std::max(from, std::min(mark.offset, utf8.size()));
        text += convert::decodeUtf8(std::string_view(utf8).substr(from, to - from));
        offsets.push_back(text.size());
        from = to;
    }
    text += convert::decodeUtf8(std::string_view(utf8).substr(from));
    // Lines of a message are joined as slogofon-say joins the lines it reads.
    for (char32_t &c : text) {
        if (c == U'\n' || c == U'\r' || c == U'\t')
            c = U' ';
    }
    plan.sounds = convert::toSoundString(text);
    const std::vector<std::size_t> positions = markPositions(text, offsets);
    for (std::size_t i = 0; i < positions.size(); ++i)
        plan.marks.push_back({positions[i], utterance.text.marks[i].name});
    return plan;
}

} // namespace

SlogofonSynthesizer::SlogofonSynthesizer(InstalledVoices voices, std::string defaultVoice)
    : voices_(std::move(voices)), defaultVoice_(std::move(defaultVoice)),
      output_(std::make_shared<playback::DeviceOutput>()), mp_(output_), mp1_(output_)
{
}

SlogofonSynthesizer::~SlogofonSynthesizer()
{
    silence();
    finishRun();
}

void SlogofonSynthesizer::finishRun()
{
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
    for (const InstalledVoice &voice : voices_.list())
        entries.push_back({voice.name, "ru", "none"});
    return entries;
}

void SlogofonSynthesizer::speak(const Utterance &utterance, const SpeechSettings &settings, MessageEvents events)
{
    finishRun();
    const auto voice = voices_.find(settings.synthesisVoice.empty() ? defaultVoice_ : settings.synthesisVoice);
    if (!voice) {
        log(*init());
        events.stopped();
        return;
    }
    MessagePlan plan = planOf(utterance);
    plan.interval = codeInterval(settings.rate);
    output_->setGain(volumeGain(settings.volume));
    plan.soundsFolder = voice->sounds;

    // Each failure once a message: a missing device fails every code.
    auto told = std::make_shared<std::set<std::string>>();
    auto onError = [told](const playback::PlaybackError &error) {
        const std::string text = messages::inUserLanguage(error.message());
        if (told->insert(text).second)
            log(text);
    };
    const MessageRun::Output output{[out = output_] { out->open(); }, playback::ringOutOf(output_),
                                    playback::runLeadOf(output_)};
    {
        const std::lock_guard lock(mutex_);
        run_ = std::make_unique<MessageRun>(mp_, mp1_, std::move(plan), events, output, onError);
    }
    MessageRun *run = run_.get();
    mp_.follow(*run);
    mp1_.follow(*run);
    worker_ = std::thread([run] { run->run(); });
}

void SlogofonSynthesizer::stop()
{
    // On the steady clock, so that the silence after it can be timed from outside.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    log("STOP at " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
        " us of the steady clock");
    silence();
}

void SlogofonSynthesizer::silence()
{
    const std::lock_guard lock(mutex_);
    if (run_)
        run_->stop();
}

void SlogofonSynthesizer::pause()
{
    const std::lock_guard lock(mutex_);
    if (run_)
        run_->pause();
}

} // namespace speechd
