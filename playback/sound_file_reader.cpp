/*
 * Feeds libsndfile from a file descriptor through callbacks that carry a pointer to the reader.
 * Each read goes through a buffered copy of part of the file, or straight to the caller when
 * large, and moves the reader's own position. While the file is being opened, the bytes handed
 * over are then checked for chunk names to mask. The buffer keeps the file's true bytes
 * throughout.
 */
#include "sound_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include <unistd.h>

namespace playback {

namespace {

constexpr sf_count_t kPiece = sf_count_t{1} << 16;
constexpr sf_count_t kName = 4;

bool isRiff(std::string_view head)
{
    return head == "RIFF" || head == "RIFX" || head == "RF64";
}

} // namespace

// pread leaves the descriptor's shared offset alone, so readers on one descriptor don't disturb
// each other. An error other than EINTR gives a short count, just as the end does.
sf_count_t SoundFileReader::readAt(char *target, sf_count_t count, sf_count_t from) const
{
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, target + done, static_cast<std::size_t>(count - done), from + done);
        if (got > 0)
            done += got;
        else if (got == 0 || errno != EINTR)
            break; // shorter than it was: the decoder sees the end
    }
    return done;
}

void SoundFileReader::hideTextChunks(char *got, sf_count_t count, sf_count_t from)
{
    if (!riff) {
        std::array<char, kName> head{};
        riff = readAt(head.data(), kName, 0) == kName && isRiff({head.data(), head.size()});
    }
    if (!*riff || count <= 0)
        return;
    // A name may begin before these bytes or end after them.
    const sf_count_t start = std::max<sf_count_t>(from - (kName - 1), 0);
    const sf_count_t end = std::min(from + count + (kName - 1), size);
    std::string_view around;
    std::vector<char> read;
    if (start >= pieceFrom && end <= pieceFrom + static_cast<sf_count_t>(piece.size())) {
        around = {piece.data() + (start - pieceFrom), static_cast<std::size_t>(end - start)};
    } else {
        read.resize(static_cast<std::size_t>(end - start));
        around = {read.data(), static_cast<std::size_t>(readAt(read.data(), end - start, start))};
    }
    // With from = 100 and count = 2, the scan covers 97 to 104. A LIST at 98 is found at i = 1,
    // and only its last two letters lie in `got`, which become N and K. The equal length keeps
    // every offset unchanged.
    for (std::size_t i = 0; i + kName <= around.size(); ++i) {
        const std::string_view name = around.substr(i, kName);
        if (name != "LIST" && name != "INFO")
            continue;
        for (sf_count_t k = 0; k < kName; ++k) {
            const sf_count_t at = start + static_cast<sf_count_t>(i) + k;
            if (at >= from && at < from + count)
                got[at - from] = "JUNK"[k];
        }
    }
}

sf_count_t SoundFileReader::read(char *target, sf_count_t count)
{
    const sf_count_t from = position;
    const sf_count_t done = readThrough(target, count);
    if (opening)
        hideTextChunks(target, done, from);
    return done;
}

sf_count_t SoundFileReader::readThrough(char *target, sf_count_t count)
{
    const sf_count_t wanted = std::clamp<sf_count_t>(count, 0, size - position);
    const auto pieceEnd = [this] { return pieceFrom + static_cast<sf_count_t>(piece.size()); };
    // A request only partly inside the piece refills it from `position`: 12 bytes at 65530 end
    // past a first piece of 65536.
    if (wanted > 0 && (position < pieceFrom || position + wanted > pieceEnd())) {
        if (wanted >= kPiece) {
            const sf_count_t done = readAt(target, wanted, position);
            position += done;
            return done;
        }
        piece.resize(static_cast<std::size_t>(std::min(kPiece, size - position)));
        // Trimmed to what was really read, so that pieceEnd() never covers bytes the file did not
        // give.
        piece.resize(static_cast<std::size_t>(readAt(piece.data(), static_cast<sf_count_t>(piece.size()), position)));
        pieceFrom = position;
    }
    const sf_count_t done = std::clamp<sf_count_t>(pieceEnd() - position, 0, wanted);
    std::copy_n(piece.data() + (position - pieceFrom), done, target);
    position += done;
    return done;
}

SF_VIRTUAL_IO SoundFileReader::io()
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *data) { return static_cast<SoundFileReader *>(data)->size; };
    io.seek = [](sf_count_t offset, int whence, void *data) {
        auto *file = static_cast<SoundFileReader *>(data);
        sf_count_t to = offset;
        if (whence == SEEK_CUR)
            to += file->position;
        else if (whence == SEEK_END)
            to += file->size;
        // Keeping the position within 0 and size keeps size - position from going negative, which
        // the clamp in readThrough() relies on.
        file->position = std::clamp<sf_count_t>(to, 0, file->size);
        return file->position;
    };
    io.read = [](void *target, sf_count_t count, void *data) -> sf_count_t {
        return static_cast<SoundFileReader *>(data)->read(static_cast<char *>(target), count);
    };
    io.write = [](const void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.tell = [](void *data) { return static_cast<SoundFileReader *>(data)->position; };
    return io;
}

} // namespace playback
