#pragma once

#include "interrupts.h"
#include "output_format.h"

#include <filesystem>
#include <optional>
#include <string>

namespace say {

// Renders the run of `sounds` with the recordings of `folder` into `target`
// ("-": standard output) as `format`, as fast as the machine allows, and
// returns the exit status. An empty `sounds` needs no folder.
int render(const std::u32string &sounds, const std::optional<std::filesystem::path> &folder,
           const std::string &target, const OutputFormat &format, Interrupts &interrupts);

} // namespace say
