/*
 * Reads the settings a line at a time over the struct's defaults; a name given twice keeps its
 * last value.
 */
#include "module_config.h"

#include <fstream>
#include <sstream>

namespace speechd {

ModuleConfig readModuleConfig(const std::filesystem::path &file)
{
    ModuleConfig config;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        // Names match by exact case, and blank or # lines drop out here.
        if (!(words >> name) || (name != "DefaultVoice" && name != "SoundIconFolder" && name != "Debug"))
            continue;
        std::string value;
        std::getline(words >> std::ws, value);
        // Trimmed before the quotes are looked at: a CR after the closing quote would otherwise
        // keep both quotes in the value.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        // The size test keeps a lone quote from counting as a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (name == "DefaultVoice")
            config.defaultVoice = value;
        else if (name == "Debug")
            config.debug = value == "1";
        else
            config.soundIconFolder = value;
    }
    return config;
}

} // namespace speechd
