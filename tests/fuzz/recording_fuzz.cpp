// Any bytes as a recording: written to a file named like one and decoded to
// the mix as the players do it. It opens, or it throws PlaybackError with a
// reason; it never crashes, hangs or throws anything else, and a few KiB
// never open as minutes of sound. What opens is also mixed and cut, so that
// the mixer reads the decoded sound.
//
// Run it with ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024
// (tools/fuzz does): a decoder may ask for much memory on some headers.

#include "playback/playback_error.h"
#include "playback/mixer.h"
#include "playback/recording.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct Rig {
    fs::path folder;
};

constexpr playback::MixFormat kMix{44100, 2};

Rig *rig = nullptr;

// Six minutes of the mix (44.1 kHz, 16-bit stereo), far past any tick.
constexpr std::uint32_t kLongestSound = 64u << 20;

// The decoders are built without coverage, so every recording would look alike to the
// fuzzer and it would keep none of the seeds' formats. The outcome of a load
// stands in for the way it took through SDL: one extra counter for each
// reason of failure, and for each kind of file and rough length of sound
// that opens.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t outcomes[1 << 12];

// The formats told apart by their first bytes; 0 for the rest.
std::uint32_t kindOf(std::string_view bytes)
{
    static constexpr std::string_view magics[] = {"RIFF", "RIFX", "RF64", "FORM", "Creative Voice File",
                                                  "OggS", "fLaC", "ID3",  "MThd", "\xFF\xFB"};
    for (std::size_t i = 0; i < std::size(magics); ++i) {
        if (bytes.substr(0, magics[i].size()) == magics[i])
            return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

void noteOutcome(std::string_view bytes, std::string_view reason, std::uint32_t soundBytes)
{
    std::uint32_t key = 2166136261u;
    const auto mix = [&key](std::uint32_t value) { key = (key ^ value) * 16777619u; };
    // What a failure says tells the formats apart well enough; a success
    // says nothing, so its kind of file counts.
    if (reason.empty())
        mix(kindOf(bytes));
    // The words of the reason, not the numbers in it ("0x1F", "44100Hz", a GUID).
    std::size_t start = 0;
    while (start < reason.size()) {
        const std::size_t end = std::min(reason.find(' ', start), reason.size());
        const std::string_view word = reason.substr(start, end - start);
        if (word.find_first_of("0123456789-") == std::string_view::npos) {
            for (const char c : word)
                mix(static_cast<unsigned char>(c));
        }
        start = end + 1;
    }
    // The length only roughly: none, a few samples, a tick's worth, minutes.
    mix(static_cast<std::uint32_t>(std::bit_width(soundBytes) / 6));
    ++outcomes[key % std::size(outcomes)];
}

void removeFolder()
{
    std::error_code ignored;
    fs::remove_all(rig->folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string pattern = (fs::temp_directory_path() / "recording-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("recording_fuzz: mkdtemp");
        std::abort();
    }
    rig = new Rig{pattern};
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    {
        std::ofstream file(rig->folder / "а.wav", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        if (!file.flush()) {
            std::fprintf(stderr, "recording_fuzz: cannot write the recording\n");
            std::abort();
        }
    }
    std::shared_ptr<const playback::Recording> sound;
    try {
        sound = std::make_shared<const playback::Recording>(playback::SoundFile{rig->folder, "а.wav"}, kMix);
    } catch (const playback::PlaybackError &error) {
        // A reason the user can read, after the file's name.
        if (std::strncmp(error.what(), "Cannot open \"", 13) != 0 || std::strstr(error.what(), "\": ") == nullptr) {
            std::fprintf(stderr, "recording_fuzz: unclear message: %s\n", error.what());
            std::abort();
        }
        noteOutcome(bytes, std::strstr(error.what(), "\": "), 0); // the reason, not the folder
        return 0;
    }
    const auto soundBytes = static_cast<std::uint64_t>(sound->samples().size()) * 2;
    // A few KiB that open as minutes of sound hold the window for seconds
    // while they are decoded, at every tick that plays them: a hang.
    if (soundBytes > kLongestSound) {
        std::fprintf(stderr, "recording_fuzz: %zu bytes opened as %ju bytes of sound\n", size,
                     static_cast<std::uintmax_t>(soundBytes));
        std::abort();
    }
    noteOutcome(bytes, {}, static_cast<std::uint32_t>(soundBytes));
    playback::Mixer mixer(kMix);
    const auto voice = mixer.start(sound, 0);
    mixer.cut(voice, 100);
    std::int16_t out[2048];
    mixer.mix(0, out);
    return 0;
}
