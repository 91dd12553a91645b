#pragma once

#include <sndfile.h>

#include <optional>
#include <vector>

namespace playback {

// libsndfile reading an open file at a place of its own, so that several
// decodings of one file go on side by side. Its many small reads (a header
// is read a few bytes at a time) are served from a piece read ahead, so that
// a short recording is read in one call, and the size is told once.
//
// libsndfile 1.2 loops for ever on a RIFF file whose LIST or INFO chunk holds
// a part that claims nearly 4 GiB. Nothing reads those chunks' text, so until
// the file is open they read as JUNK, which it skips safely; the sound is
// read as it is.
struct SoundFileReader {
    int fd;
    sf_count_t size;
    sf_count_t position = 0;
    std::vector<char> piece{};
    sf_count_t pieceFrom = 0;
    bool opening = true; // set false once sf_open_virtual() has returned
    std::optional<bool> riff{}; // known at the first read while opening

    // For sf_open_virtual(), with a pointer to the reader as its data.
    static SF_VIRTUAL_IO io();
    sf_count_t read(char *target, sf_count_t count);

private:
    // read() as the file has it.
    sf_count_t readThrough(char *target, sf_count_t count);
    // Reads [from, from + count) of the file, as far as it goes.
    sf_count_t readAt(char *target, sf_count_t count, sf_count_t from) const;
    // Rewrites the LIST and INFO names in `got`, read from `from`, as JUNK.
    void hideTextChunks(char *got, sf_count_t count, sf_count_t from);
};

} // namespace playback
