#pragma once

#include <sndfile.h>

#include <vector>

namespace playback {

// libsndfile reading an open file at a place of its own, so that several
// decodings of one file go on side by side. Its many small reads (a header
// is read a few bytes at a time) are served from a piece read ahead, so that
// a short recording is read in one call, and the size is told once.
struct SoundFileReader {
    int fd;
    sf_count_t size;
    sf_count_t position = 0;
    std::vector<char> piece{};
    sf_count_t pieceFrom = 0;

    // For sf_open_virtual(), with a pointer to the reader as its data.
    static SF_VIRTUAL_IO io();
    sf_count_t read(char *target, sf_count_t count);

private:
    // Reads [from, from + count) of the file, as far as it goes.
    sf_count_t readAt(char *target, sf_count_t count, sf_count_t from) const;
};

} // namespace playback
