// The module's work on the longest messages of each kind, where it is done:
// what the protocol checks before it answers (and before it can read the
// STOP that follows), and what the voice's thread does before the first
// sound, reading the SSML and converting it.

#include "convert/utf8.h"
#include "speechd/protocol/ssml_text.h"
#include "speechd/utterance_plan.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kLongest = std::size_t{8} << 20; // the longest message the module takes

// <speak>, `part` over and over (with its number for each %d) to `size` bytes, </speak>.
std::string filled(const std::string &part, std::size_t size = kLongest)
{
    std::string message = "<speak>";
    for (int n = 0;; ++n) {
        std::string piece = part;
        if (const std::size_t at = piece.find("%d"); at != std::string::npos)
            piece.replace(at, 2, std::to_string(n));
        if (message.size() + piece.size() + 8 > size)
            break;
        message += piece;
    }
    return message + "</speak>";
}

const std::string &message(int kind)
{
    static const std::string messages[] = {
        filled("&amp;"),
        filled("<mark name=\"m%d\"/>да "),
        filled("Съешь же ещё этих мягких французских булок, да выпей чаю. "),
        filled("<p><s>Привет, &quot;мир&quot; &amp; всё.</s><break time=\"100ms\"/><mark name=\"x%d\"/>Ещё "
               "<emphasis>раз</emphasis>.</p>",
               std::size_t{2} << 20),
    };
    return messages[kind];
}

void named(benchmark::State &state)
{
    static const char *names[] = {"8 MiB of &amp;", "8 MiB of marks", "8 MiB of plain text", "2 MiB of SSML"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(message(static_cast<int>(state.range(0))).size()));
}

// On the protocol's thread, between the message's last line and its answer.
void CheckedBeforeTheAnswer(benchmark::State &state)
{
    const std::string &text = message(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert::findUtf8Error(text));
        benchmark::DoNotOptimize(speechd::isSsml(text));
    }
    named(state);
}

// On the voice's thread, a STOP asked after each piece.
void ReadOnTheVoicesThread(benchmark::State &state)
{
    const std::string &text = message(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto read = speechd::readSsml(text, [] { return true; });
        benchmark::DoNotOptimize(read->text.data());
    }
    named(state);
}

// Read and converted on the voice's thread: the message's plan, before its first sound.
void PlannedOnTheVoicesThread(benchmark::State &state)
{
    const std::string &text = message(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto plan = speechd::planOf(speechd::Utterance{speechd::Utterance::Kind::text, text}, {}, [] { return true; });
        benchmark::DoNotOptimize(std::get<speechd::MessagePlan>(plan).sounds.data());
    }
    named(state);
}

BENCHMARK(CheckedBeforeTheAnswer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOnTheVoicesThread)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(PlannedOnTheVoicesThread)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
