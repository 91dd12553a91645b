#pragma once

// RIFF WAV files for the tests to write as recordings, built byte by byte so
// that a test can also state sizes and encodings no encoder would write.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace wav_fixture {

// Little-endian, as RIFF stores its numbers.
inline void put16(std::string &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// How the samples of a recording are stored.
struct Format {
    std::string label; // names the case in a test's report
    std::uint16_t tag; // 1 PCM, 3 float, 6 A-law, 7 mu-law, 0x11 IMA ADPCM
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
};

// Short names in test lists.
inline void PrintTo(const Format &format, std::ostream *out) { *out << format.label; }

// A whole WAV file around `data`; `claimedData` is the data size its header
// states, which a test may set apart from the bytes that follow.
inline std::string wavFile(const Format &format, const std::string &data, std::uint32_t claimedData)
{
    const bool adpcm = format.tag == 0x11;
    const std::uint16_t blockAlign = adpcm ? 256 * format.channels : format.channels * format.bits / 8;
    std::string fmt;
    put16(fmt, format.tag);
    put16(fmt, format.channels);
    put32(fmt, format.rate);
    put32(fmt, adpcm ? format.rate * blockAlign / 505 : format.rate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, format.bits);
    if (adpcm) {
        put16(fmt, 2);   // extra bytes
        put16(fmt, 505); // frames per block
    }
    std::string file = "RIFF";
    put32(file, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + claimedData));
    file += "WAVEfmt ";
    put32(file, static_cast<std::uint32_t>(fmt.size()));
    file += fmt + "data";
    put32(file, claimedData);
    return file + data;
}

// 16-bit PCM of interleaved `samples`.
inline std::string pcm16Wav(const std::vector<std::int16_t> &samples, int rate, int channels)
{
    std::string data;
    data.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples)
        put16(data, static_cast<std::uint16_t>(sample));
    const Format format{"", 1, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), 16};
    return wavFile(format, data, static_cast<std::uint32_t>(data.size()));
}

} // namespace wav_fixture
