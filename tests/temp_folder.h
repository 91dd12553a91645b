#pragma once

// A folder of the test's own under the system's temporary folder, removed
// with all it holds when the test is done; and one made the working folder
// while it lives, for the window, which plays from ./sounds.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const std::string &name = "slogofon-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder " + pattern);
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string &name = "slogofon-test")
        : folder_(name), previous_(std::filesystem::current_path())
    {
        std::filesystem::create_directory(sounds());
        std::filesystem::current_path(folder_.path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    const std::filesystem::path &path() const { return folder_.path(); }
    std::filesystem::path sounds() const { return folder_.path() / "sounds"; }

private:
    TempFolder folder_;
    std::filesystem::path previous_;
};
