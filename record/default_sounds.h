#pragma once

#include <filesystem>
#include <optional>

namespace record {

// The default set, which names every code and lends its silences: installed
// beside the program (../share/slogofon/sounds), or, for a program run from
// its build tree, share/slogofon/sounds beside it.
std::optional<std::filesystem::path> defaultSoundsFolder(const std::filesystem::path &programFolder);

} // namespace record
