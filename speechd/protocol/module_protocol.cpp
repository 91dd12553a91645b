#include "module_protocol.h"

#include "protocol_replies.h"
#include "ssml_text.h"

#include "convert/utf8.h"
#include "messages/speechd_texts.h"
#include "messages/user_language.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace speechd {

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// A reply with a line of reason before its last: "301-why\n301 ERROR ...".
std::string withReason(std::string_view reason, std::string_view last)
{
    // The first three characters of `last` are its code, which the line of reason has to share.
    std::string lines = std::string(last.substr(0, 3)) + "-";
    // An LF inside the reason would start a line without a code, so it becomes a space.
    for (const char c : reason)
        lines += c == '\n' ? ' ' : c;
    lines += '\n';
    lines += last;
    return lines;
}

std::string told(const messages::Message &message) { return messages::inUserLanguage(message); }

// A field of a tab-separated line: a folder's name may hold a tab or a line feed.
std::string oneField(std::string text)
{
    for (char &c : text) {
        // Without the cast a signed char would make the bytes of UTF-8 letters negative, and they
        // would be blanked as well.
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return text;
}

} // namespace

ModuleProtocol::ModuleProtocol(Synthesizer &synthesizer, ModuleOutput &output, std::size_t longestMessage)
    : synthesizer_(synthesizer), output_(output), longestMessage_(longestMessage)
{
}

bool ModuleProtocol::handle(Line line)
{
    if (block_ != Block::none) {
        blockLine(std::move(line));
        return true;
    }
    std::string text = line.overlong ? std::string() : std::move(line.text);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (upper(text) == "QUIT") {
        output_.reply(reply::quit);
        return false;
    }
    command(text);
    return true;
}

void ModuleProtocol::command(const std::string &line)
{
    const std::string word = upper(line);
    // Clears what the last block left before the reply goes out. The reset of bodyLines_ and
    // tooLong_ has to be here, as endBlock() leaves both as they are.
    auto startBlock = [this](Block block, std::string_view answer) {
        block_ = block;
        body_.clear();
        bodyLines_ = 0;
        tooLong_ = false;
        settingLines_.clear();
        output_.reply(answer);
    };
    if (word == "INIT") {
        if (const auto failure = synthesizer_.init()) {
            output_.reply(withReason(*failure, reply::cannotInit));
        } else {
            output_.reply(withReason(told(messages::Message(messages::speechd::ready)), reply::initialized));
        }
    } else if (word == "SPEAK" || word == "CHAR" || word == "KEY" || word == "SOUND_ICON") {
        // Refused before a block opens: block_ stays none, and the next line is read as a command.
        if (output_.speaking()) {
            output_.reply(withReason(told(messages::Message(messages::speechd::speakingAlready)), reply::cannotSpeak));
            return;
        }
        const Block block = word == "SPEAK"  ? Block::message
                            : word == "CHAR" ? Block::character
                            : word == "KEY"  ? Block::key
                                             : Block::icon;
        startBlock(block, reply::receivingMessage);
    } else if (word == "SET") {
        startBlock(Block::settings, reply::receivingSettings);
    } else if (word == "AUDIO") {
        startBlock(Block::audio, reply::receivingAudio);
    } else if (word == "LOGLEVEL") {
        startBlock(Block::logLevel, reply::receivingLogLevel);
    } else if (word == "STOP") {
        // Asynchronous: no reply; STOP comes as the message's event.
        if (output_.speaking())
            synthesizer_.stop();
    } else if (word == "PAUSE") {
        if (output_.speaking())
            synthesizer_.pause();
    } else if (word == "LIST VOICES") {
        std::string lines;
        for (const VoiceEntry &voice : synthesizer_.voices())
            lines += "200-" + oneField(voice.name) + "\t" + oneField(voice.language) + "\t" + oneField(voice.variant) + "\n";
        lines += reply::voiceListSent;
        output_.reply(lines);
    } else if (word == "DEBUG OFF") {
        // The module logs to standard error, which the server keeps, whatever it asks.
        output_.reply(reply::debuggingOff);
    } else if (word.starts_with("DEBUG ON")) {
        output_.reply(reply::debuggingOn);
    } else {
        output_.reply(reply::unknownCommand);
    }
}

void ModuleProtocol::blockLine(Line line)
{
    if (!line.overlong && (line.text == "." || line.text == ".\r")) {
        endBlock();
        return;
    }
    if (block_ == Block::settings || block_ == Block::audio || block_ == Block::logLevel) {
        // A settings line is short, and a block has a few: a long line, or
        // lines past the most any server sends, are bad syntax and not kept.
        if (settingLines_.size() < kMostSettings)
            settingLines_.push_back(line.overlong || line.text.size() > kLongestSetting ? std::string() : line.text);
        else
            settingLines_.back().clear();
        return;
    }
    // A line of the message that is a dot alone comes with a second dot before it.
    const std::string_view text = line.text == ".." ? std::string_view(".") : std::string_view(line.text);
    const std::size_t adds = text.size() + (bodyLines_ > 0 ? 1 : 0);
    ++bodyLines_;
    if (tooLong_ || line.overlong || body_.size() + adds > longestMessage_) {
        tooLong_ = true;
        body_.clear();
        body_.shrink_to_fit();
        return;
    }
    // A message of one long line is taken as it came, not copied.
    if (bodyLines_ == 1 && line.text != "..")
        body_ = std::move(line.text);
    else if (bodyLines_ > 1)
        body_.append("\n").append(text);
    else
        body_.append(text);
}

void ModuleProtocol::endBlock()
{
    const Block block = block_;
    block_ = Block::none;
    if (block == Block::settings || block == Block::audio || block == Block::logLevel) {
        endSettings(block);
        settingLines_.clear();
    } else {
        endMessage(block);
        // A long message's room is given back, not kept for the next.
        body_.clear();
        body_.shrink_to_fit();
    }
}

void ModuleProtocol::refuseMessage(const std::string &reason)
{
    output_.reply(withReason(reason, reply::cannotSpeak));
}

void ModuleProtocol::endMessage(Block block)
{
    using messages::Message;
    namespace texts = messages::speechd;
    if (tooLong_) {
        refuseMessage(told(Message(texts::messageTooLong, {Message(std::to_string(longestMessage_ >> 20))})));
        return;
    }
    if (const auto error = convert::findUtf8Error(body_)) {
        refuseMessage(told(Message(texts::messageNotUtf8, {Message(std::to_string(error->offset + 1))})));
        return;
    }
    const bool oneLine = bodyLines_ == 1;
    Utterance utterance;
    switch (block) {
    case Block::message:
        // Only checked here, and read by the voice on its own thread: a STOP
        // that follows a message of megabytes is not kept waiting.
        if (!isSsml(body_)) {
            refuseMessage(told(Message(texts::messageNotSsml)));
            return;
        }
        utterance.text = std::move(body_);
        break;
    case Block::character:
    case Block::key:
    case Block::icon:
        if (!oneLine || body_.empty()) {
            refuseMessage(told(Message(block == Block::character ? texts::characterOneLine
                                       : block == Block::key     ? texts::keyOneLine
                                                                  : texts::iconOneLine)));
            return;
        }
        utterance.kind = block == Block::character ? Utterance::Kind::character
                         : block == Block::key     ? Utterance::Kind::key
                                                   : Utterance::Kind::icon;
        utterance.text = std::move(body_);
        break;
    default:
        return;
    }
    MessageEvents events = output_.startMessage();
    synthesizer_.speak(std::move(utterance), settings_, events);
}

void ModuleProtocol::endSettings(Block block)
{
    // All or nothing: a bad line leaves every setting as it was.
    SpeechSettings settings = settings_;
    int logLevel = logLevel_;
    for (const std::string &line : settingLines_) {
        const auto setting = readSetting(line);
        if (!setting) {
            output_.reply(reply::badSyntax);
            return;
        }
        if (block == Block::settings) {
            if (applySetting(settings, *setting) != SettingVerdict::ok) {
                output_.reply(reply::invalidValue);
                return;
            }
        } else if (block == Block::logLevel && setting->name == "log_level") {
            const auto level = wholeNumber(setting->value, 0, 5);
            if (!level) {
                output_.reply(reply::invalidValue);
                return;
            }
            logLevel = *level;
        } else if (block == Block::audio && setting->name == "audio_output_method" && setting->value == "server") {
            // The module plays its sound itself. Taking the server's audio
            // would have the server pause a queue that never held it, which
            // can hang the server; refused, it offers the next method.
            output_.reply(withReason(told(messages::Message(messages::speechd::noServerAudio)), reply::audioRefused));
            return;
        }
        // Any other AUDIO: the module plays through its own output, whichever the server names.
    }
    settings_ = std::move(settings);
    logLevel_ = logLevel;
    output_.reply(block == Block::settings ? reply::settingsReceived
                  : block == Block::audio  ? reply::audioInitialized
                                           : reply::logLevelSet);
}

} // namespace speechd
