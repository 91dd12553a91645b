// slogofon-record ended by a signal (kill, a closed terminal, Ctrl+C, the
// session's end): its takes' temporary folder goes with it, and it ends by
// that signal, for its parent to see.

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The recorder's own folders under `tmp`.
std::vector<fs::path> takeFolders(const fs::path &tmp)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().starts_with("slogofon-record-"))
            found.push_back(entry.path());
    return found;
}

// Waits up to `seconds` for the child to end: its status, or -1.
int waited(pid_t child, int seconds)
{
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

class recorder_signals : public ::testing::TestWithParam<int> {};

TEST_P(recorder_signals, RemoveTheTakesFolderAndEndByTheSignal)
{
    const int signal = GetParam();
    const TempFolder temp;
    for (const char *folder : {"tmp", "home", "xdg", "voice"})
        fs::create_directories(temp.path() / folder);
    fs::permissions(temp.path() / "xdg", fs::perms::owner_all);
    const std::string tmp = (temp.path() / "tmp").string();
    const std::string home = (temp.path() / "home").string();
    const std::string xdg = (temp.path() / "xdg").string();
    const std::string voice = (temp.path() / "voice").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // No sound server: the recorder does not need one until a take.
        ::setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        ::execl(SLOGOFON_RECORD, SLOGOFON_RECORD, voice.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (takeFolders(tmp).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(takeFolders(tmp).size(), 1u) << "the recorder made no folder for its takes";
    // Its window is up and idle: the folder is opened and the takes' folder made.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(child, signal), 0);
    const int status = waited(child, 10);
    ASSERT_NE(status, -1) << "still running 10 s after signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "ended by another signal");
    EXPECT_EQ(takeFolders(tmp), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, recorder_signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
