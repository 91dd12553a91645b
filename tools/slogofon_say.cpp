// slogofon-say: the program's conversion and its runs on the command line.
// The schedule is the window's (playback::RunLoop over playback::Scheduler);
// this file only reads the text and chooses a clock and the players.

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "error_text.h"
#include "playback/audio_device.h"
#include "playback/device_error.h"
#include "playback/render_player.h"
#include "playback/run_loop.h"
#include "playback/sdl_player.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int statusOk = 0;
constexpr int statusFailed = 1;
constexpr int statusUsage = 2;

// CD quality: every usual recording rate converts to it, and 300 ms is a
// whole number of frames. Stereo as on the sound card, so that stereo
// recordings keep their sides.
constexpr playback::MixFormat kRenderFormat{44100, 2};

// Far more than anyone speaks, and still read in a moment: a device that
// never ends (-f /dev/zero) must not fill the memory.
constexpr std::size_t kLargestInput = std::size_t{64} << 20;

// The sound card has taken the last samples when the mixer lets go of them;
// this is how long it may take to sound them.
constexpr std::chrono::milliseconds kOutputDrain{100};

void printUsage(std::ostream &out)
{
    out << "Usage: slogofon-say [OPTION...] [TEXT...]\n"
           "Reads TEXT aloud as the Слогофон window does: one recording every 300 ms, on\n"
           "two players in turn, and returns when the last one has ended. TEXT is the\n"
           "arguments joined by single spaces; without TEXT, standard input is read to its\n"
           "end, its lines joined by spaces. An empty text speaks nothing.\n"
           "\n"
           "  -f FILE        read the text from FILE (\"-\": standard input)\n"
           "  -w FILE.wav    render into FILE.wav instead (\"-\": standard output): 16-bit PCM, 44100 Hz, stereo\n"
           "  --sounds DIR   take the recordings from DIR (default: sounds/ here, else the installed ones)\n"
           "  --codes        print the sound string instead, one line of codes per line of input\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when all went well, 1 when a recording or the output failed,\n"
           "2 for a bad command line or text, 130 when stopped by Ctrl+C.\n";
}

struct Options {
    bool codes = false;
    std::optional<std::string> textFile; // -f
    std::optional<std::string> wavFile;  // -w
    std::optional<std::string> sounds;   // --sounds
    std::vector<std::string> words;
};

int usageError(const std::string &message)
{
    std::cerr << "slogofon-say: " << message << '\n';
    printUsage(std::cerr);
    return statusUsage;
}

// The options, or the exit status when the program is done with them.
std::variant<Options, int> parseOptions(int argc, char **argv)
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto valueOf = [&](std::optional<std::string> &target, std::string_view name,
                                 std::optional<std::string_view> inlined = {}) -> std::optional<int> {
            if (target)
                return usageError(std::string(name) + " given twice");
            if (inlined) {
                target = std::string(*inlined);
            } else if (i + 1 < argc) {
                target = argv[++i];
            } else {
                return usageError("option " + std::string(name) + " needs a value");
            }
            if (target->empty())
                return usageError("option " + std::string(name) + " needs a value");
            return std::nullopt;
        };
        std::optional<int> done;
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            options.words.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help") {
            printUsage(std::cout);
            return statusOk;
        } else if (arg == "--version") {
            std::cout << "slogofon-say " SLOGOFON_VERSION "\n";
            return statusOk;
        } else if (arg == "--codes") {
            options.codes = true;
        } else if (arg == "-f") {
            done = valueOf(options.textFile, "-f");
        } else if (arg == "-w") {
            done = valueOf(options.wavFile, "-w");
        } else if (arg == "--sounds") {
            done = valueOf(options.sounds, "--sounds");
        } else if (arg.starts_with("--sounds=")) {
            done = valueOf(options.sounds, "--sounds", arg.substr(9));
        } else {
            return usageError("unknown option " + std::string(arg));
        }
        if (done)
            return *done;
    }
    if (options.codes && options.wavFile)
        return usageError("--codes and -w cannot go together");
    if (options.textFile && !options.words.empty())
        return usageError("-f and TEXT cannot go together");
    return options;
}

// ---- The text ----

// The codes of one line, or nothing when the line is not UTF-8.
std::optional<std::string> codesOf(std::string_view line, std::size_t *badByte)
{
    std::optional<convert::Utf8Error> error;
    const std::u32string text = convert::decodeUtf8(line, &error);
    if (error) {
        *badByte = error->offset + 1;
        return std::nullopt;
    }
    return convert::encodeUtf8(convert::toSoundString(text));
}

int printCodesOf(std::istream &in, const std::string &where)
{
    int status = statusOk;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t badByte = 0;
        if (const auto codes = codesOf(line, &badByte)) {
            std::cout << *codes << '\n';
        } else {
            std::cerr << "slogofon-say: " << where << "line " << number << ": not valid UTF-8 (byte " << badByte
                      << ")\n";
            status = statusUsage;
        }
    }
    return status;
}

std::string joinedWords(const std::vector<std::string> &words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : " ") + words[i];
    return text;
}

// All of a file; false, and why, when it cannot be read.
bool readWhole(int fd, std::string &bytes, std::string &reason)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > kLargestInput) {
            reason = "longer than " + std::to_string(kLargestInput >> 20) + " MiB";
            return false;
        }
    }
}

// All of a file or of standard input ("-" or none); nothing when it cannot
// be read, which is reported.
std::optional<std::string> readInput(const std::optional<std::string> &file)
{
    const bool fromStdin = !file || *file == "-";
    const std::string name = fromStdin ? "standard input" : *file;
    int fd = STDIN_FILENO;
    if (!fromStdin) {
        fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "slogofon-say: " << name << ": " << std::strerror(errno) << '\n';
            return std::nullopt;
        }
    }
    std::string bytes;
    std::string reason;
    const bool read = readWhole(fd, bytes, reason);
    if (!fromStdin)
        ::close(fd);
    if (!read) {
        std::cerr << "slogofon-say: " << name << ": " << reason << '\n';
        return std::nullopt;
    }
    return bytes;
}

// The lines of an input joined by spaces. Each line that is not UTF-8 is
// named (`where` names the file), and then there is no text.
std::optional<std::u32string> textOfLines(std::string_view all, const std::string &where)
{
    std::u32string text;
    bool valid = true;
    std::size_t number = 1;
    for (std::size_t start = 0; start < all.size(); ++number) {
        std::size_t end = all.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::optional<convert::Utf8Error> error;
        const std::u32string decoded = convert::decodeUtf8(line, &error);
        if (error) {
            std::cerr << "slogofon-say: " << where << "line " << number << ": not valid UTF-8 (byte "
                      << error->offset + 1 << ")\n";
            valid = false;
        }
        if (number > 1)
            text += U' ';
        text += decoded;
        start = next;
    }
    if (!valid)
        return std::nullopt;
    return text;
}

// ---- Reporting ----

// A message as the window's error box shows it: bytes that are not UTF-8
// become U+FFFD there too.
std::string boxLine(std::string_view message)
{
    std::u32string text;
    while (!message.empty()) {
        std::optional<convert::Utf8Error> error;
        text += convert::decodeUtf8(message, &error);
        if (!error)
            break;
        text += U'\uFFFD';
        message.remove_prefix(error->offset + 1);
    }
    return "slogofon-say: " + convert::encodeUtf8(errorBoxText(text));
}

void reportFailure(const playback::DeviceError &error)
{
    std::cerr << boxLine(error.what()) << '\n';
}

// ---- Ctrl+C ----

// Signals go to one thread that waits for them, so that a run can be stopped
// from an ordinary thread instead of from a handler.
class Interrupts {
public:
    // Call before any other thread starts: they inherit the blocked signals.
    Interrupts()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        std::thread([this] { watch(); }).detach();
    }

    // What stops the current run, at once if a signal came already;
    // `cleanUp` runs if the program is forced out.
    void onInterrupt(std::function<void()> stop, std::function<void()> cleanUp = {})
    {
        const std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
        cleanUp_ = std::move(cleanUp);
        if (stop_ && received_ != 0)
            stop_();
    }

    // The signal that came, 0 while none did.
    int received() const { return received_; }

    // Forgets the run's stop when the run's scope ends, however it ends.
    class Scope {
    public:
        explicit Scope(Interrupts &interrupts) : interrupts_(interrupts) {}
        ~Scope() { interrupts_.onInterrupt({}); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Interrupts &interrupts_;
    };

private:
    void watch()
    {
        int signal = 0;
        while (sigwait(&signals_, &signal) != 0) {
        }
        received_ = signal;
        {
            const std::lock_guard lock(mutex_);
            if (stop_)
                stop_();
        }
        // A run stops at once; anything else (opening the sound card, which
        // may take seconds) is not waited for long.
        std::this_thread::sleep_for(1s);
        const std::lock_guard lock(mutex_);
        if (cleanUp_)
            cleanUp_();
        ::_exit(128 + signal);
    }

    sigset_t signals_{};
    std::atomic<int> received_{0};
    std::mutex mutex_;
    std::function<void()> stop_;
    std::function<void()> cleanUp_;
};

// ---- The recordings ----

bool isDirectory(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// sounds/ here; else the installed recordings beside the program; else, for
// the program in its build tree, the source tree's.
std::optional<fs::path> defaultSounds()
{
    if (isDirectory("sounds"))
        return fs::path("sounds");
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const fs::path installed = (program.parent_path() / ".." / "share" / "slogofon" / "sounds").lexically_normal();
    if (isDirectory(installed))
        return installed;
#ifdef SLOGOFON_BUILD_DIR
    if (fs::equivalent(program.parent_path(), SLOGOFON_BUILD_DIR, error) && isDirectory(SLOGOFON_SOURCE_SOUNDS))
        return fs::path(SLOGOFON_SOURCE_SOUNDS);
#endif
    return std::nullopt;
}

// ---- Speaking ----

int speak(const std::u32string &sounds, const fs::path &folder, Interrupts &interrupts)
{
    auto device = std::make_shared<playback::AudioDevice>();
    try {
        device->open();
    } catch (const playback::DeviceError &error) {
        reportFailure(error);
        return statusFailed;
    }
    playback::SdlPlayer mp(device);
    playback::SdlPlayer mp1(device);
    playback::RealClock clock;
    const Interrupts::Scope scope(interrupts);
    interrupts.onInterrupt([&clock] { clock.interrupt(); });

    playback::RunLoop loop(mp, mp1, clock, folder);
    const playback::RunResult result =
        loop.run(sounds, reportFailure, {[&] { return mp.sounding() || mp1.sounding(); }, kOutputDrain});
    if (result.interrupted)
        return 128 + interrupts.received();
    return result.failures > 0 ? statusFailed : statusOk;
}

// ---- Rendering ----

// Where a render goes: standard output, or a file that appears whole. A
// regular file is written beside and renamed over, so that a failed render
// leaves what was there; anything else (a device, a pipe, a link) is written
// into directly.
class Output {
public:
    explicit Output(const std::string &name) : name_(name)
    {
        if (name == "-") {
            fd_ = STDOUT_FILENO;
            shownName_ = "standard output";
            return;
        }
        shownName_ = name;
        struct stat info {};
        const bool exists = ::lstat(name.c_str(), &info) == 0;
        if (exists && !S_ISREG(info.st_mode)) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        } else {
            temporary_ = name + ".part-XXXXXX";
            fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
            if (fd_ >= 0) {
                // As a new file would be made, or as the old one was.
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::fchmod(fd_, exists ? (info.st_mode & 07777) : (0666 & ~mask));
            } else {
                temporary_.clear();
                // A file that may be written in a folder that may not.
                if (exists && errno == EACCES)
                    fd_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            }
        }
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category());
    }
    ~Output() { abandon(); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    int fd() const { return fd_; }
    const std::string &name() const { return shownName_; }
    // The file half written, to remove when the program is forced out.
    const std::string &temporary() const { return temporary_; }

    void finish()
    {
        if (fd_ != STDOUT_FILENO && ::close(std::exchange(fd_, -1)) != 0)
            throw std::system_error(errno, std::generic_category());
        if (!temporary_.empty() && ::rename(temporary_.c_str(), name_.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
        temporary_.clear();
    }

    void abandon()
    {
        if (fd_ > STDOUT_FILENO)
            ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    std::string name_;
    std::string shownName_;
    std::string temporary_;
    int fd_ = -1;
};

// Progress of a long render, for a person watching the terminal.
class Progress {
public:
    // Counts the work from now.
    Progress() : shown_(::isatty(STDERR_FILENO) == 1) {}
    void naming(std::string what) { what_ = std::move(what); }
    ~Progress() { clear(); }

    void update(double done)
    {
        if (!shown_)
            return;
        const auto percent = static_cast<int>(done * 100);
        if (percent == percent_ || std::chrono::steady_clock::now() - start_ < 2s)
            return;
        percent_ = percent;
        std::cerr << "\rslogofon-say: rendering " << what_ << ": " << percent << " %" << std::flush;
    }

    void clear()
    {
        if (percent_ >= 0)
            std::cerr << "\r\033[K" << std::flush;
        percent_ = -1;
    }

private:
    std::string what_;
    bool shown_;
    int percent_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int render(const std::u32string &sounds, const std::optional<fs::path> &folder, const std::string &wavFile,
           Interrupts &interrupts)
{
    Progress progress;
    if (wavFile == "-" && ::isatty(STDOUT_FILENO) == 1) {
        std::cerr << "slogofon-say: -w -: standard output is a terminal; send it to a file or a program\n";
        return statusUsage;
    }
    // Known at once, before any work: the codes alone take this long.
    const std::int64_t shortest =
        static_cast<std::int64_t>(sounds.empty() ? 0 : sounds.size() - 1) * playback::kTickInterval.count() *
        kRenderFormat.rate / 1000;
    if (shortest > playback::Mixdown::wavFrameLimit(kRenderFormat)) {
        std::cerr << "slogofon-say: the text is too long for one WAV file (" << sounds.size()
                  << " codes; a WAV file holds at most "
                  << playback::Mixdown::wavFrameLimit(kRenderFormat) / kRenderFormat.rate / 60 << " minutes)\n";
        return statusUsage;
    }

    std::optional<Output> output;
    try {
        output.emplace(wavFile);
    } catch (const std::system_error &error) {
        std::cerr << "slogofon-say: cannot write " << wavFile << ": " << error.code().message() << '\n';
        return statusFailed;
    }
    const auto fail = [&](const std::string &reason) {
        std::cerr << "slogofon-say: cannot write " << output->name() << ": " << reason << '\n';
        output->abandon();
        return statusFailed;
    };

    std::optional<playback::Render> rendering;
    const Interrupts::Scope scope(interrupts);
    std::optional<playback::Mixdown> silence;
    playback::RunResult result;
    if (!sounds.empty()) {
        try {
            rendering.emplace(std::make_shared<playback::AudioDevice>(kRenderFormat));
        } catch (const playback::DeviceError &error) {
            reportFailure(error);
            output->abandon();
            return statusFailed;
        }
        const std::string temporary = output->temporary();
        interrupts.onInterrupt([&rendering] { rendering->clock().interrupt(); },
                               [temporary] {
                                   if (!temporary.empty())
                                       ::unlink(temporary.c_str());
                               });
        playback::RenderPlayer mp(*rendering);
        playback::RenderPlayer mp1(*rendering);
        result = playback::RunLoop(mp, mp1, rendering->clock(), *folder).run(sounds, reportFailure);
    } else {
        silence.emplace(kRenderFormat);
    }
    const playback::Mixdown &mix = rendering ? rendering->mixdown() : *silence;
    if (result.interrupted) {
        output->abandon();
        return 128 + interrupts.received();
    }

    progress.naming(output->name());
    try {
        const bool whole = mix.write(output->fd(), [&](double done) {
            progress.update(done);
            return interrupts.received() == 0;
        });
        if (!whole) {
            progress.clear();
            output->abandon();
            return 128 + interrupts.received();
        }
        progress.clear();
        output->finish();
    } catch (const std::system_error &error) {
        progress.clear();
        return fail(error.code().message());
    } catch (const std::length_error &) {
        progress.clear();
        return fail("the text is too long for one WAV file");
    }
    return result.failures > 0 ? statusFailed : statusOk;
}

int run(const Options &options)
{
    if (options.codes) {
        if (!options.words.empty()) {
            std::size_t badByte = 0;
            const auto sounds = codesOf(joinedWords(options.words), &badByte);
            if (!sounds) {
                std::cerr << "slogofon-say: TEXT: not valid UTF-8 (byte " << badByte << ")\n";
                return statusUsage;
            }
            std::cout << *sounds << '\n';
            return statusOk;
        }
        // Standard input line by line, so that each line's codes come as it is typed.
        if (!options.textFile || *options.textFile == "-")
            return printCodesOf(std::cin, "");
        const std::optional<std::string> bytes = readInput(options.textFile);
        if (!bytes)
            return statusUsage;
        std::istringstream file(*bytes);
        return printCodesOf(file, *options.textFile + ": ");
    }

    std::u32string text;
    if (!options.words.empty()) {
        const std::string joined = joinedWords(options.words);
        std::optional<convert::Utf8Error> error;
        text = convert::decodeUtf8(joined, &error);
        if (error) {
            std::cerr << "slogofon-say: TEXT: not valid UTF-8 (byte " << error->offset + 1 << ")\n";
            return statusUsage;
        }
    } else {
        const std::optional<std::string> bytes = readInput(options.textFile);
        if (!bytes)
            return statusUsage;
        const bool named = options.textFile && *options.textFile != "-";
        std::optional<std::u32string> input = textOfLines(*bytes, named ? *options.textFile + ": " : "");
        if (!input)
            return statusUsage;
        text = std::move(*input);
    }

    std::optional<fs::path> folder;
    if (options.sounds) {
        std::error_code error;
        const fs::file_status status = fs::status(*options.sounds, error);
        if (status.type() != fs::file_type::directory) {
            const std::string reason = status.type() == fs::file_type::not_found
                                           ? std::generic_category().message(ENOENT)
                                       : error ? error.message()
                                               : std::generic_category().message(ENOTDIR);
            std::cerr << "slogofon-say: --sounds " << *options.sounds << ": " << reason << '\n';
            return statusUsage;
        }
        folder = fs::path(*options.sounds);
    }

    const std::u32string sounds = convert::toSoundString(text);
    if (!sounds.empty() && !folder) {
        folder = defaultSounds();
        if (!folder) {
            std::cerr << "slogofon-say: no recordings: there is no sounds/ here and none installed; "
                         "name a folder with --sounds DIR\n";
            return statusFailed;
        }
    }

    // Writing into a closed pipe is then an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Never destroyed: its thread may wake at any time until the process ends.
    Interrupts &interrupts = *new Interrupts;
    if (options.wavFile)
        return render(sounds, folder, *options.wavFile, interrupts);
    if (sounds.empty())
        return statusOk;
    return speak(sounds, *folder, interrupts);
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseOptions(argc, argv);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    try {
        return run(std::get<Options>(parsed));
    } catch (const std::exception &error) {
        std::cerr << "slogofon-say: " << error.what() << '\n';
        return statusFailed;
    }
}
