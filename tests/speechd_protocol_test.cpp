// speech-dispatcher's output module protocol as the server speaks it: each
// command's reply, the blocks of settings and messages, the events of a
// message, and bad input answered with the protocol's error while the
// module goes on.

#include "heap_peak.h"

#include "speechd/protocol/line_reader.h"
#include "speechd/protocol/module_protocol.h"
#include "speechd/protocol/ssml_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace speechd;

// Records what the protocol asks of it; the test plays the message's part.
class FakeSynthesizer final : public Synthesizer {
public:
    std::optional<std::string> init() override { return initFailure; }
    std::vector<VoiceEntry> voices() override { return installed; }
    // Only records the call. The message goes on being spoken until the test sends its end through
    // the stored events, which lets a test hold the protocol in the middle of a message.
    void speak(Utterance utterance, const SpeechSettings &settings, MessageEvents messageEvents) override
    {
        spoken.push_back(std::move(utterance));
        spokenWith.push_back(settings);
        events.push_back(messageEvents);
    }
    void stop() override { ++stops; }
    void pause() override { ++pauses; }

    std::vector<VoiceEntry> installed{{"default", "ru", "none"}, {"espeak", "ru", "none"}};
    // No value means init succeeds; a text is the reason it failed.
    std::optional<std::string> initFailure;
    std::vector<Utterance> spoken;
    std::vector<SpeechSettings> spokenWith;
    std::vector<MessageEvents> events;
    int stops = 0;
    int pauses = 0;
};

class ProtocolTest : public ::testing::Test {
protected:
    // Sends `input` line by line; returns what the module wrote meanwhile.
    std::string send(const std::string &input)
    {
        // Cleared on each call, so a reply written by an earlier step cannot be mistaken for this
        // one's.
        written.clear();
        std::size_t at = 0;
        while (at < input.size()) {
            const std::size_t feed = input.find('\n', at);
            const std::string line = input.substr(at, feed - at);
            // Takes the place of the line reader: the line comes without its LF and is not marked
            // overlong. `going` keeps the answer to the last line and turns false at QUIT.
            going = protocol.handle(Line{line, false});
            // A last piece without LF is sent as a line too.
            at = feed == std::string::npos ? input.size() : feed + 1;
        }
        return written;
    }

    std::string written;
    FakeSynthesizer synthesizer;
    ModuleOutput output{[this](std::string_view text) { written.append(text); }};
    // A message may have 64 bytes here, so that the tests can pass the limit with short strings.
    // The reply gives the limit in whole MiB, which is why it reads "0 MiB" below.
    ModuleProtocol protocol{synthesizer, output, 64};
    bool going = true;
};

TEST_F(ProtocolTest, AnswersEachCommandAsTheProtocolHasIt)
{
    struct Case {
        const char *input;
        const char *reply;
    };
    // The cases run in order on one module, so the log level of 5 is still there when the bad
    // levels after it are refused. "SPEAKING" shows that a command has to match whole and not just
    // by its start, and "list voices" that case does not matter. STOP and PAUSE have no reply.
    const Case cases[] = {
        {"INIT\n", "299-Slogofon is ready\n299 OK LOADED SUCCESSFULLY\n"},
        {"LIST VOICES\n", "200-default\tru\tnone\n200-espeak\tru\tnone\n200 OK VOICE LIST SENT\n"},
        {"AUDIO\naudio_output_method=pulse\naudio_pulse_device=default\n.\n",
         "207 OK RECEIVING AUDIO SETTINGS\n203 OK AUDIO INITIALIZED\n"},
        // The server offers its own audio first; refused, it falls back to the next method.
        {"AUDIO\naudio_output_method=server\n.\n",
         "207 OK RECEIVING AUDIO SETTINGS\n300-the module plays its sound itself, not through the server\n"
         "300 MODULE ERROR\n"},
        {"AUDIO\naudio_output_method=alsa\naudio_alsa_device=default\n.\n",
         "207 OK RECEIVING AUDIO SETTINGS\n203 OK AUDIO INITIALIZED\n"},
        {"LOGLEVEL\nlog_level=5\n.\n", "207 OK RECEIVING LOGLEVEL SETTINGS\n203 OK LOGLEVEL SET\n"},
        {"LOGLEVEL\nlog_level=9\n.\n", "207 OK RECEIVING LOGLEVEL SETTINGS\n303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"LOGLEVEL\nlog_level=+-3\n.\n", "207 OK RECEIVING LOGLEVEL SETTINGS\n303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"DEBUG ON /tmp/x\n", "200 OK DEBUGGING ON\n"},
        {"DEBUG OFF\n", "200 OK DEBUGGING OFF\n"},
        {"SPEAKING\n", "300 ERR UNKNOWN COMMAND\n"},
        {"\n", "300 ERR UNKNOWN COMMAND\n"},
        {"list voices\n", "200-default\tru\tnone\n200-espeak\tru\tnone\n200 OK VOICE LIST SENT\n"},
        {"STOP\n", ""},
        {"PAUSE\n", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(send(c.input), c.reply) << c.input;
        EXPECT_TRUE(going) << c.input;
    }
    EXPECT_EQ(synthesizer.stops + synthesizer.pauses, 0) << "nothing was being spoken";
    EXPECT_EQ(protocol.logLevel(), 5) << "a bad LOGLEVEL keeps the one before";
    // Sent last, since it is the command after which handle() returns false and the server's loop
    // would end.
    EXPECT_EQ(send("QUIT\n"), "210 OK QUIT\n");
    EXPECT_FALSE(going);
}

TEST_F(ProtocolTest, KeepsEachVoiceOnItsLine)
{
    // A voice is one line with tabs between its fields, so an LF or a tab inside a name would read
    // as another line or field. Both become spaces.
    synthesizer.installed = {{"two\nlines\tand a tab", "ru", "none"}};
    EXPECT_EQ(send("LIST VOICES\n"), "200-two lines and a tab\tru\tnone\n200 OK VOICE LIST SENT\n");
}

TEST_F(ProtocolTest, TellsWhyItCannotInit)
{
    synthesizer.initFailure = "no voice is installed: /usr/share/slogofon/sounds is missing";
    EXPECT_EQ(send("INIT\n"), "399-no voice is installed: /usr/share/slogofon/sounds is missing\n"
                              "399 ERR CANT INIT MODULE\n");
}

TEST_F(ProtocolTest, TakesSettingsWholeOrNotAtAll)
{
    // A leading plus is accepted and an unknown parameter is passed over. The block is longer than
    // 64 bytes, so the limit given for messages does not apply to settings.
    EXPECT_EQ(send("SET\nrate=-40\nvolume=+50\nsynthesis_voice=espeak\nlanguage=ru\npunctuation_some=NULL\n"
                   "a_parameter_of_a_newer_server=1\n.\n"),
              "203 OK RECEIVING SETTINGS\n203 OK SETTINGS RECEIVED\n");
    EXPECT_EQ(protocol.settings().rate, -40);
    EXPECT_EQ(protocol.settings().volume, 50);
    EXPECT_EQ(protocol.settings().synthesisVoice, "espeak");

    struct Case {
        std::string block;
        const char *reply;
    };
    // Each block starts with a good "rate=20". Were the lines applied as they came, the rate would
    // be 20 after the error instead of the -40 set before. Numbers take one sign at most, no space
    // and nothing after the digits.
    const Case bad[] = {
        {"rate=20\nrate=101\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nvolume=-101\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\npitch=abc\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=5x\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=+-5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=-+5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=++5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=--5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=+\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=-\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate= 5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nrate=+ 5\n", "303 ERROR INVALID PARAMETER OR VALUE\n"},
        {"rate=20\nnoequals\n", "302 ERROR BAD SYNTAX\n"},
        {"rate=20\n=3\n", "302 ERROR BAD SYNTAX\n"},
        {"rate=20\nlanguage=" + std::string(5000, 'x') + "\n", "302 ERROR BAD SYNTAX\n"},
    };
    std::string endless;
    // Each of these lines is good by itself; the 800000 bytes they make together are what gets the
    // block refused. Its lines are still read up to the dot, so none of them is answered as a
    // command.
    for (int i = 0; i < 100000; ++i)
        endless += "rate=20\n";
    EXPECT_EQ(send("SET\n" + endless + ".\n"), "203 OK RECEIVING SETTINGS\n302 ERROR BAD SYNTAX\n")
        << "a block without end is not kept";
    EXPECT_EQ(protocol.settings().rate, -40);
    for (const Case &c : bad) {
        EXPECT_EQ(send(std::string("SET\n") + c.block + ".\n"), std::string("203 OK RECEIVING SETTINGS\n") + c.reply)
            << c.block;
        EXPECT_EQ(protocol.settings().rate, -40) << c.block;
    }

    // 100 is the last rate accepted, as 101 was refused above. The volume and the voice had other
    // values, so NULL is seen to put the defaults back.
    EXPECT_EQ(send("SET\nrate=100\nvolume=NULL\nsynthesis_voice=NULL\n.\n"),
              "203 OK RECEIVING SETTINGS\n203 OK SETTINGS RECEIVED\n");
    EXPECT_EQ(protocol.settings().rate, 100);
    EXPECT_EQ(protocol.settings().volume, 100) << "NULL is the default, the voice as recorded";
    EXPECT_EQ(protocol.settings().synthesisVoice, "");
}

TEST_F(ProtocolTest, SpeaksAMessageAndReportsItsEvents)
{
    send("SET\nrate=30\n.\n");
    EXPECT_EQ(send("SPEAK\n"), "202 OK RECEIVING MESSAGE\n");
    // A line with a single dot ends the message, so the server doubles the first dot of a text
    // line. With that undone and the LFs kept between lines, the message is 60 bytes and fits the
    // limit of 64.
    EXPECT_EQ(send("<speak>привет,\n..\nмир.<mark name=\"__spd_0\"/></speak>\n.\n"), "200 OK SPEAKING\n");
    ASSERT_EQ(synthesizer.spoken.size(), 1u);
    EXPECT_EQ(synthesizer.spoken[0].kind, Utterance::Kind::text);
    EXPECT_EQ(synthesizer.spoken[0].text, "<speak>привет,\n.\nмир.<mark name=\"__spd_0\"/></speak>")
        << "a dot line comes with a second dot";
    // The protocol hands the SSML on unread; here the test reads it in the voice's place.
    const auto read = readSsml(synthesizer.spoken[0].text);
    ASSERT_TRUE(read) << "the voice reads the SSML";
    EXPECT_EQ(read->text, "привет,\n.\nмир.");
    ASSERT_EQ(read->marks.size(), 1u);
    EXPECT_EQ(read->marks[0].name, "__spd_0");
    // The settings in force are handed over together with the message.
    EXPECT_EQ(synthesizer.spokenWith[0].rate, 30);
    EXPECT_TRUE(output.speaking());

    // A copy of the stored events works on the same message: ending through it also ends the
    // output's `speaking` state.
    MessageEvents events = synthesizer.events[0];
    written.clear();
    events.begin();
    events.mark("__spd_0");
    events.end();
    EXPECT_EQ(written, "701 BEGIN\n700-__spd_0\n700 INDEX MARK\n702 END\n");
    EXPECT_FALSE(output.speaking());

    written.clear();
    events.mark("late");
    events.stopped();
    EXPECT_EQ(written, "") << "nothing of a message after its END";
}

// A message's events may outlive the output (a player's thread at exit):
// once the output is gone they write nothing, and nothing breaks.
TEST(ModuleOutputTest, WritesNothingForAMessageOnceTheOutputIsGone)
{
    // Shared with the lambda, so the string lives on after the output and a late write would show
    // up in it instead of going to freed memory.
    auto written = std::make_shared<std::string>();
    auto output = std::make_unique<ModuleOutput>([written](std::string_view text) { written->append(text); });
    MessageEvents events = output->startMessage();
    events.begin();
    EXPECT_EQ(*written, "200 OK SPEAKING\n701 BEGIN\n");
    output.reset();
    events.mark("__spd_0");
    events.stopped();
    EXPECT_EQ(*written, "200 OK SPEAKING\n701 BEGIN\n") << "written after the output was gone";
}

TEST_F(ProtocolTest, SendsBeginBeforeAnEndThatComesFirst)
{
    send("CHAR\nя\n.\n");
    ASSERT_EQ(synthesizer.spoken.size(), 1u);
    EXPECT_EQ(synthesizer.spoken[0].kind, Utterance::Kind::character);
    EXPECT_EQ(synthesizer.spoken[0].text, "я");
    written.clear();
    // begin() was not called. The protocol wants 701 before 703, so the output supplies it.
    synthesizer.events[0].stopped();
    EXPECT_EQ(written, "701 BEGIN\n703 STOP\n");
}

TEST_F(ProtocolTest, RefusesASecondMessageWhileSpeakingAndTakesItAfter)
{
    send("SPEAK\nодин\n.\n");
    // The refusal comes at the command itself and not after a text. No block is open afterwards,
    // so the line that follows is taken for a command.
    EXPECT_EQ(send("SPEAK\n"), "301-a message is being spoken already\n301 ERROR CANT SPEAK\n");
    EXPECT_EQ(send("два\n"), "300 ERR UNKNOWN COMMAND\n") << "no message is being received";
    // STOP is passed on to the voice and has no reply. The message is over only when the voice
    // reports it through its events on the next line.
    EXPECT_EQ(send("STOP\n"), "");
    EXPECT_EQ(synthesizer.stops, 1);
    synthesizer.events[0].stopped();
    EXPECT_EQ(send("PAUSE\n"), "");
    EXPECT_EQ(synthesizer.pauses, 0) << "nothing to pause once it has stopped";

    // A stale message's events do not leak into the next one's.
    send("SPEAK\nтри\n.\n");
    written.clear();
    // The events are bound to their own message: those of the first do nothing, although the
    // output is speaking again by now.
    synthesizer.events[0].end();
    EXPECT_EQ(written, "");
    synthesizer.events[1].end();
    EXPECT_EQ(written, "701 BEGIN\n702 END\n");
}

TEST_F(ProtocolTest, AnswersBadMessagesWithTheProtocolsErrorAndGoesOn)
{
    struct Case {
        std::string message;
        const char *reason;
    };
    // Three two-byte letters take bytes 1 to 6, so the first bad byte is the 7th, counted from
    // one. The long messages pass the limit once as a sum of lines, 40 + 1 + 40 = 81 bytes, and
    // once within one line.
    const Case cases[] = {
        {"SPEAK\nпри\xff\xfeвет\n.\n", "the message is not valid UTF-8 (byte 7)"},
        {"SPEAK\n<speak>привет <mark name=\"x\"\n.\n", "the message is not SSML: a tag is never closed"},
        {"SPEAK\n" + std::string(40, 'a') + "\n" + std::string(40, 'b') + "\n.\n", "the message is longer than 0 MiB"},
        {"SPEAK\n" + std::string(200, 'a') + "\n.\n", "the message is longer than 0 MiB"},
        {"CHAR\nа\nб\n.\n", "CHAR takes one character, on one line"},
        {"CHAR\n.\n", "CHAR takes one character, on one line"},
        {"KEY\nshift\na\n.\n", "KEY takes one key name, on one line"},
        {"SOUND_ICON\n.\n", "SOUND_ICON takes one icon name, on one line"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(send(c.message),
                  "202 OK RECEIVING MESSAGE\n301-" + std::string(c.reason) + "\n301 ERROR CANT SPEAK\n")
            << c.message.substr(0, 60);
        EXPECT_TRUE(synthesizer.spoken.empty()) << c.message.substr(0, 60);
        // A refused message must not leave the output speaking, or the next SPEAK would be turned
        // away as a second one.
        EXPECT_FALSE(output.speaking());
    }
    // An overlong line, as the reader hands it on, is refused as well.
    send("SPEAK\n");
    // The text is just 64 bytes, which fits the limit, so it is the overlong flag that gets the
    // message refused. The reply comes at the dot; written here already, it would be cleared by
    // the next send().
    protocol.handle(Line{std::string(64, 'a'), true});
    EXPECT_EQ(send(".\n"), "301-the message is longer than 0 MiB\n301 ERROR CANT SPEAK\n");
    // Nothing of the refused message remains: the next one is taken whole and is the first to
    // reach the voice.
    EXPECT_EQ(send("SPEAK\nпривет\n.\n"), "202 OK RECEIVING MESSAGE\n200 OK SPEAKING\n");
    EXPECT_EQ(synthesizer.spoken.size(), 1u);
}

TEST(ProtocolLongMessageTest, HandsItOnAsItCameAndAnswersAtOnce)
{
    // Megabytes of entities and of marks: a STOP that follows waits for the
    // answer to the message, which is given once the message is checked;
    // its reading is the voice's. Read or copied here, the message's room
    // is taken again.
    const std::size_t size = (std::size_t{8} << 20) - 64;
    const std::string parts[] = {"&amp;", "<mark name=\"m\"/>да ", "Съешь же ещё этих мягких булок. "};
    for (const std::string &part : parts) {
        FakeSynthesizer synthesizer;
        std::string written;
        ModuleOutput output{[&written](std::string_view text) { written.append(text); }};
        // Uses the default limit, which must admit a message just under 8 MiB.
        ModuleProtocol protocol{synthesizer, output};
        std::string message = "<speak>";
        // The 8 is the length of "</speak>", which is added after the loop.
        while (message.size() + part.size() + 8 <= size)
            message += part;
        message += "</speak>";
        protocol.handle(Line{"SPEAK", false});
        // Copied before the watch starts and then moved in, so the message's own memory is not
        // counted. What is measured is the room the protocol takes besides, at most 64 KiB for
        // some 8 MiB of text.
        Line line{message, false};
        const heap::Watch heap;
        protocol.handle(std::move(line));
        protocol.handle(Line{".", false});
        EXPECT_LE(heap.peak(), std::size_t{64} << 10) << part;
        EXPECT_EQ(written, "202 OK RECEIVING MESSAGE\n200 OK SPEAKING\n") << part;
        ASSERT_EQ(synthesizer.spoken.size(), 1u) << part;
        EXPECT_EQ(synthesizer.spoken[0].text, message) << part;
    }
}

TEST_F(ProtocolTest, HandsSoundIconsToTheVoiceAndTheirFilesToTheServer)
{
    EXPECT_EQ(send("SOUND_ICON\nbell\n.\n"), "202 OK RECEIVING MESSAGE\n200 OK SPEAKING\n");
    ASSERT_EQ(synthesizer.spoken.size(), 1u);
    EXPECT_EQ(synthesizer.spoken[0].kind, Utterance::Kind::icon) << "the voice finds its file or says its name";
    EXPECT_EQ(synthesizer.spoken[0].text, "bell");
    written.clear();
    // The icon's path goes out as a 706 line of its own, with BEGIN supplied before it, as no
    // begin() was called.
    synthesizer.events[0].icon("/usr/share/sounds/sound-icons/bell");
    synthesizer.events[0].end();
    EXPECT_EQ(written, "701 BEGIN\n706-/usr/share/sounds/sound-icons/bell\n706 ICON\n702 END\n");
    EXPECT_FALSE(output.speaking());
}

TEST_F(ProtocolTest, SpeaksKeysByTheirNames)
{
    send("KEY\nkp-enter\n.\n");
    ASSERT_EQ(synthesizer.spoken.size(), 1u);
    EXPECT_EQ(synthesizer.spoken[0].kind, Utterance::Kind::key);
    EXPECT_EQ(synthesizer.spoken[0].text, "kp-enter") << "not SSML: '<' is a key too";
}

TEST(SsmlTest, ReadsThePlainTextAndTheMarks)
{
    struct Case {
        const char *message;
        const char *text;
        std::vector<std::pair<std::size_t, std::string>> marks;
    };
    // Offsets are bytes of the resulting text: "мир." is 3 * 2 + 1 = 7, and " Второе." adds 1 + 12
    // + 1 to make 21. Sentence and break tags part words with one space, which is dropped at the
    // end. Unknown or unclosed entities, surrogates and numbers beyond Unicode stay as written,
    // and an LF in a mark's name becomes a space, as the name is sent on one line.
    const Case cases[] = {
        {"<speak>привет мир</speak>", "привет мир", {}},
        {"<speak>a &lt; b &amp; c &gt; &quot;d&quot; &apos;</speak>", "a < b & c > \"d\" '", {}},
        {"&#1087;&#x440;&#X438; &unknown; & &#xD800; &#99999999;", "при &unknown; & &#xD800; &#99999999;", {}},
        {"<speak>мир.<mark name=\"__spd_0\"/> Второе.<mark name='__spd_1'/></speak>",
         "мир. Второе.",
         {{7, "__spd_0"}, {21, "__spd_1"}}},
        {"<mark name=\"a>b\"/>x", "x", {{0, "a>b"}}},
        {"<mark name=\"two\nlines\"/>x", "x", {{0, "two lines"}}},
        {"<speak><s>один</s><s>два</s></speak>", "один два", {}},
        {"<speak>раз<break time=\"1s\"/>два<p>три</p></speak>", "раз два три", {}},
        {"<?xml version=\"1.0\"?><!DOCTYPE speak><speak><!-- скажи --><![CDATA[<x> & y]]></speak>", "<x> & y", {}},
        {"<speak><emphasis>о</emphasis><prosody rate=\"fast\">чень</prosody></speak>", "очень", {}},
        {"<speak><s>конец</s><mark name=\"end\"/></speak>", "конец", {{10, "end"}}},
        {"<speak><s>раз</s><![CDATA[два]]></speak>", "раз два", {}},
        {"&&&amp;&;&x;& &lt", "&&&&;&x;& &lt", {}},
        {"&x&amp; &&#1087;", "&x& &п", {}},
        {"&aaaaaaaaaaaaaaaaaaaa; &#x10FFFF0000000000;", "&aaaaaaaaaaaaaaaaaaaa; &#x10FFFF0000000000;", {}},
        {"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&lt;&gt;", "&&&&&&&&&&&&&&&&&&&&&&&&&&&&<>", {}},
        {"просто текст", "просто текст", {}},
        {"", "", {}},
    };
    for (const Case &c : cases) {
        // isSsml is the protocol's check and readSsml the voice's reading. They must agree, or a
        // message already answered as accepted could turn out unreadable.
        EXPECT_TRUE(isSsml(c.message)) << c.message;
        const auto read = readSsml(c.message);
        ASSERT_TRUE(read) << c.message;
        EXPECT_EQ(read->text, c.text) << c.message;
        std::vector<std::pair<std::size_t, std::string>> marks;
        for (const IndexMark &mark : read->marks)
            marks.emplace_back(mark.offset, mark.name);
        EXPECT_EQ(marks, c.marks) << c.message;
    }
    // One unclosed case each for a tag, a quoted attribute, a comment and a CDATA section.
    for (const char *broken : {"привет <speak", "a <mark name=\"x/>", "<!-- never closed", "<![CDATA[ open"}) {
        EXPECT_FALSE(isSsml(broken)) << broken;
        EXPECT_FALSE(readSsml(broken)) << broken;
    }
}

TEST(SsmlTest, ReadsALongMessageInPiecesAsAWhole)
{
    // Read a piece at a time, asked between them whether to go on: a shift
    // moves the entities, tags and marks across the places it is cut, and a
    // run of entities longer than a piece is cut inside it.
    const std::string part = "да &amp; &lt;нет&gt; &#x44F;<s>раз</s><mark name=\"m\"/>";
    const std::string said = "да & <нет> я раз "; // each s leaves a space
    for (const std::size_t shift : {0, 1, 3, 7, 11, 20, 33}) {
        const std::string lead(shift, 'x');
        std::string message = lead;
        std::string text = lead;
        // The run of entities takes 9000 * 4 + 9000 * 8 = 108000 bytes. In "&&#x44F;" the first
        // '&' stands for itself, and a cut right after it must not change that.
        for (int i = 0; i < 18000; ++i) {
            message += i % 2 == 0 ? "&lt;" : "&&#x44F;";
            text += i % 2 == 0 ? "<" : "&я";
        }
        std::vector<std::size_t> marks;
        while (message.size() < (std::size_t{300} << 10)) {
            message += part;
            text += said;
            // The mark closes the part, so its offset is the length of the text with this part's
            // words and last space included.
            marks.push_back(text.size());
        }
        // The last space, a tag's, says nothing: the mark after it comes to the end.
        text.pop_back();
        marks.back() = text.size();
        int asked = 0;
        // The callback agrees each time and only counts, so this call reads the message to its
        // end.
        const auto read = readSsml(message, [&asked] { return ++asked > 0; });
        ASSERT_TRUE(read) << shift;
        EXPECT_EQ(read->text, text) << shift;
        std::vector<std::size_t> got;
        for (const IndexMark &mark : read->marks)
            got.push_back(mark.offset);
        EXPECT_EQ(got, marks) << shift;
        EXPECT_GE(asked, 3) << "asked as it went, not only at the end";
        int stopAfter = 0;
        // Agrees once and refuses the second time. The result is then empty rather than a text cut
        // short, which could not be told from a whole one.
        EXPECT_FALSE(readSsml(message, [&stopAfter] { return ++stopAfter < 2; })) << "stopped: of no use";
        EXPECT_EQ(stopAfter, 2) << "no further once told to stop";
    }
}

TEST(SsmlTest, ReadsALongMessageInItsOwnRoom)
{
    // Its text written over it as it is read: room taken for the text again
    // would hold a long message twice, and be filled afresh before its first sound.
    const std::size_t size = std::size_t{4} << 20;
    for (const std::string part : {"&amp;&lt;&#x44F;", "<s>Съешь</s> же ещё <![CDATA[этих]]> булок. "}) {
        std::string message;
        while (message.size() + part.size() <= size)
            message += part;
        // Counted before the message is moved away below.
        const std::size_t parts = message.size() / part.size();
        const heap::Watch heap;
        // Moved in, so the reader may use the message's own memory for the text. A second buffer
        // for the text would take megabytes and pass the 64 KiB allowed.
        const auto read = readSsml(std::move(message));
        EXPECT_LE(heap.peak(), std::size_t{64} << 10) << part;
        ASSERT_TRUE(read);
        // A part read alone gives the text expected of each repetition, so the expected whole is
        // built without spelling it out here.
        const auto once = readSsml(part);
        ASSERT_TRUE(once);
        std::string text;
        for (std::size_t i = 0; i < parts; ++i)
            text += once->text;
        // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both texts, megabytes long,
        // on a failure.
        EXPECT_TRUE(read->text == text) << part << ": each part's text in turn";
    }
}

// Hands out `data` a few bytes at a time, as a pipe may.
struct Chunks {
    std::string data;
    std::size_t step;
    std::size_t at = 0;
    ssize_t operator()(char *out, std::size_t room)
    {
        // Returns 0 once the data is used up, which is how read() tells the end of a pipe. It
        // hands out no more than the reader has room for, whatever the step.
        const std::size_t n = std::min({step, room, data.size() - at});
        std::memcpy(out, data.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    }
};

TEST(LineReaderTest, CutsLinesWhereverTheReadsEnd)
{
    // Steps of 1 and 3 cut inside two-byte letters and right beside an LF; the largest step gives
    // the whole input in one read.
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        LineReader reader(Chunks{"SPEAK\n\nпривет\n.\nlast", step}, 100);
        std::vector<std::string> lines;
        while (const auto line = reader.next()) {
            EXPECT_FALSE(line->overlong);
            lines.push_back(line->text);
        }
        // The empty line is kept, since it may be part of a message, and so is the last one, which
        // has no LF.
        EXPECT_EQ(lines, (std::vector<std::string>{"SPEAK", "", "привет", ".", "last"})) << step;
    }
}

TEST(LineReaderTest, KeepsTheStartOfAnOverlongLineAndTheLinesAfterIt)
{
    // 64 MiB on one line, read as a pipe gives it, kept to 1 KiB.
    const std::size_t huge = std::size_t{64} << 20;
    std::string data = "SPEAK\n" + std::string(huge, 'x') + "\n.\n" + std::string(2000, 'y');
    LineReader reader(Chunks{std::move(data), 65536}, 1024);
    auto line = reader.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "SPEAK");
    line = reader.next();
    ASSERT_TRUE(line);
    // The flag tells that the text was cut at 1024 bytes. The rest of the line is read and dropped
    // up to its LF, so the next line is "." and not more of the x's.
    EXPECT_TRUE(line->overlong);
    EXPECT_EQ(line->text, std::string(1024, 'x'));
    line = reader.next();
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->overlong);
    EXPECT_EQ(line->text, ".");
    line = reader.next();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->overlong) << "a last line without its LF, too long as well";
    // After the last line, ended by the end of the input, there is no further empty one.
    EXPECT_FALSE(reader.next());
}

TEST(LineReaderTest, ReadsALongLineInOneRoomAndGivesItBackOnceRead)
{
    // A message of 4 MiB on a line, and one longer than the reader keeps.
    const std::size_t longest = std::size_t{8} << 20;
    // The first length is under the 8 MiB the reader keeps; the second is twice that, so it comes
    // back cut and marked.
    for (const std::size_t length : {std::size_t{4} << 20, std::size_t{16} << 20}) {
        LineReader reader(Chunks{std::string(length, 'x') + "\nshort\n", 65536}, longest);
        // Started after the source string is built, so that the input itself does not count as the
        // reader's memory.
        const heap::Watch heap;
        {
            // Lives only inside this block, so that its memory is freed before the second
            // measurement.
            const auto line = reader.next();
            ASSERT_TRUE(line);
            EXPECT_EQ(line->overlong, length > longest);
            EXPECT_EQ(line->text.size(), std::min(length, longest));
        }
        // Allows 8 + 2 = 10 MiB. A buffer that doubled by copying would hold 4 + 8 = 12 MiB at its
        // last step and go over.
        EXPECT_LE(heap.peak(), longest + (std::size_t{2} << 20)) << "while a line of " << length << " bytes came";
        const auto line = reader.next();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, "short");
        // A reader that kept its large buffer for later lines would hold megabytes here, although
        // the line just read has five letters.
        EXPECT_LE(heap.held(), std::size_t{1} << 20) << "after a line of " << length << " bytes";
    }
}

} // namespace
