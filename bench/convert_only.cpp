// A program that only converts: standard input read whole, or the
// arguments, through the conversion the benchmarks time, to standard
// output. What slogofon-say --codes is measured against (bench/say_speed):
// its start-up, and its speed on a large text.

#include "convert/sound_stream.h"

#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    std::string text;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            if (i > 1)
                text += ' ';
            text += argv[i];
        }
    } else {
        char buffer[1 << 16];
        for (ssize_t got; (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string codes = convert::soundsOf(text) + "\n";
    return ::write(STDOUT_FILENO, codes.data(), codes.size()) == static_cast<ssize_t>(codes.size()) ? 0 : 1;
}
