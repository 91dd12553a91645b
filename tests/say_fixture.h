#pragma once

// slogofon-say run as a user runs it, for the tests of the command line:
// recordings the test makes, the program started with its input, output,
// environment and signals of the test's choosing, and what it left.

#include "temp_folder.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace say_fixture {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 44100; // what the program renders at, stereo
constexpr int kToneMs = 700;
constexpr double kAmplitude = 20000; // two voices together clip

inline std::int64_t framesAt(int ms)
{
    return static_cast<std::int64_t>(ms) * kRate / 1000;
}

// ---- Recordings the test makes ----

struct Tone {
    std::string code;
    double frequency;
    int rate = kRate;
    int channels = 2;
};

// Distinct frequencies, each starting at full height so that an onset is
// never hidden in a zero crossing. One is mono at half the output's rate.
inline const std::vector<Tone> kTones = {
    {"а", 440}, {"б", 523}, {"в", 659}, {"г", 784}, {"-", 330}, {"ж", 1000, 22050, 1},
};

inline std::vector<std::int16_t> toneSamples(const Tone &tone)
{
    const auto frames = static_cast<std::size_t>(kToneMs) * static_cast<std::size_t>(tone.rate) / 1000;
    std::vector<std::int16_t> samples;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double value = kAmplitude * std::cos(2 * M_PI * tone.frequency * static_cast<double>(frame) / tone.rate);
        for (int c = 0; c < tone.channels; ++c)
            samples.push_back(static_cast<std::int16_t>(std::lround(value)));
    }
    return samples;
}

// ---- The program's output ----

struct Wav {
    std::vector<std::int16_t> samples; // interleaved stereo
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

inline std::uint32_t get32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

inline std::uint32_t get16(const std::string &bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The samples of a whole 16-bit stereo 44.1 kHz PCM WAV; a failed check otherwise.
inline std::optional<Wav> parseWav(const std::string &bytes)
{
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44)
        return std::nullopt;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(get32(bytes, 4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(get32(bytes, 16), 16u);
    EXPECT_EQ(get16(bytes, 20), 1u) << "PCM";
    EXPECT_EQ(get16(bytes, 22), 2u) << "channels";
    EXPECT_EQ(get32(bytes, 24), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(get32(bytes, 28), static_cast<std::uint32_t>(kRate * 4));
    EXPECT_EQ(get16(bytes, 32), 4u);
    EXPECT_EQ(get16(bytes, 34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(get32(bytes, 40), bytes.size() - 44) << "data size";
    if (::testing::Test::HasFailure())
        return std::nullopt;
    Wav wav;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(get16(bytes, at)));
    return wav;
}

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Running the program ----

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds took{0};

    std::vector<std::string> errLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

struct Launch {
    std::vector<std::string> args;
    std::string input;
    fs::path cwd;
    std::map<std::string, std::string> env;
    std::string program = SLOGOFON_SAY;
    std::optional<std::chrono::milliseconds> interruptAfter;
    // A signal sent once `when` holds, or `whenChild` of the program's
    // process (or after interruptAfter).
    int signal = SIGINT;
    std::function<bool()> when;
    std::function<bool(pid_t)> whenChild;
    // Standard input and output from these files instead; descriptors left closed.
    std::optional<std::string> inputFrom;
    std::optional<std::string> outputTo;
    std::set<int> closed;
    bool outputToTerminal = false;
    // Run as the user nobody, for whom permissions hold (the tests may run as root).
    bool asNobody = false;
};

inline Launch launchOf(std::vector<std::string> args, std::string input = "", fs::path cwd = {})
{
    Launch launch;
    launch.args = std::move(args);
    launch.input = std::move(input);
    launch.cwd = std::move(cwd);
    return launch;
}

inline Ran run(const Launch &launch)
{
    const TempFolder ioFolder("say-io");
    const fs::path &io = ioFolder.path();
    std::ofstream(io / "in", std::ios::binary) << launch.input;
    int terminal = -1;
    std::string terminalName;
    if (launch.outputToTerminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        terminalName = ::ptsname(terminal);
    }

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0)
            ::_exit(126);
        for (const auto &[name, value] : launch.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const std::string inPath = launch.inputFrom.value_or((io / "in").string());
        const std::string outPath = launch.outputToTerminal ? terminalName : launch.outputTo.value_or((io / "out").string());
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0600);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        for (const int fd : launch.closed)
            ::close(fd);
        for (int fd = 3; fd < 64; ++fd)
            ::close(fd);
        if (launch.asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
        std::vector<char *> argv{const_cast<char *>(launch.program.c_str())};
        for (const std::string &arg : launch.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(launch.program.c_str(), argv.data());
        ::_exit(127);
    }

    Ran ran;
    bool signalled = false;
    int status = 0;
    // Bounded, so that a hang fails the test instead of stopping the suite.
    const auto deadline = started + 60s;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        const auto now = std::chrono::steady_clock::now();
        const bool due = (launch.interruptAfter && now - started >= *launch.interruptAfter) ||
                         (launch.when && launch.when()) || (launch.whenChild && launch.whenChild(child));
        if (due && !signalled) {
            ::kill(child, launch.signal);
            signalled = true;
        }
        if (now > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "slogofon-say did not end within 60 s";
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    if (terminal >= 0)
        ::close(terminal);
    ran.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.out = readFile(io / "out");
    ran.err = readFile(io / "err");
    return ran;
}

// Whether process `pid` writes a temporary file in `folder`: an unnamed one
// (its link reads "FOLDER/#INODE (deleted)") or a named ".slogofon-" one.
inline bool writesTemporaryIn(pid_t pid, const fs::path &folder)
{
    std::error_code error;
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    const std::string canonical = fs::canonical(folder, error).string();
    for (fs::directory_iterator entry(fds, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(entry->path(), unreadable).string();
        if (!unreadable && target.starts_with(canonical + "/") &&
            (target.starts_with(canonical + "/#") || target.starts_with(canonical + "/.slogofon-")))
            return true;
    }
    return false;
}

// A folder of tone recordings, each code's kept for the model.
class Tones {
public:
    explicit Tones(const fs::path &folder, const std::set<std::string> &missing = {}) : folder_(folder)
    {
        fs::create_directories(folder);
        for (const Tone &tone : kTones) {
            samples_[tone.code] = toneSamples(tone);
            if (!missing.count(tone.code))
                std::ofstream(folder / (tone.code + ".wav"), std::ios::binary)
                    << wav_fixture::pcm16Wav(samples_[tone.code], tone.rate, tone.channels);
        }
    }
    const std::vector<std::int16_t> &of(const std::string &code) const { return samples_.at(code); }

private:
    fs::path folder_;
    std::map<std::string, std::vector<std::int16_t>> samples_;
};

} // namespace say_fixture
