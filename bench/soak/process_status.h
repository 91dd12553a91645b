#pragma once

// A field of /proc/self/status in KiB (VmRSS, VmHWM, ...), or -1 when absent.

#include <cstdlib>
#include <fstream>
#include <string>

inline long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string wanted = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(wanted, 0) == 0)
            return std::strtol(line.c_str() + wanted.size(), nullptr, 10);
    }
    return -1;
}
