#pragma once

// RIFF WAV files for the tests to write as recordings, built byte by byte so
// that a test can also state sizes and encodings no encoder would write.

#include <cmath>
#include <cstdint>
#include <cstring>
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

// The samples of a 440 Hz tone at half strength, `frames` long, as `format`
// stores them (any byte is a sample of the two laws; IMA ADPCM in blocks).
inline std::string toneData(const Format &format, std::uint32_t frames)
{
    std::string data;
    if (format.tag == 0x11) {
        // Blocks of 256 bytes per channel, each opening with a silent predictor.
        const std::uint32_t blocks = frames / 505 + 1;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            for (int c = 0; c < format.channels; ++c)
                data.append(4, '\0');
            for (int i = 0; i < 252 * format.channels; ++i)
                data += static_cast<char>(i % 2 == 0 ? 0x17 : 0x9A);
        }
        return data;
    }
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double s = 0.5 * std::sin(2 * M_PI * 440 * frame / format.rate);
        for (int c = 0; c < format.channels; ++c) {
            if (format.tag == 3) {
                const float value = static_cast<float>(s);
                std::uint32_t bitsOfValue = 0;
                std::memcpy(&bitsOfValue, &value, sizeof value);
                put32(data, bitsOfValue);
            } else if (format.tag != 1) {
                data += static_cast<char>(frame * 37 % 256);
            } else if (format.bits == 8) {
                data += static_cast<char>(128 + std::lround(127 * s));
            } else {
                const auto value = static_cast<std::int32_t>(std::llround(s * (std::ldexp(1.0, format.bits - 1) - 1)));
                for (int byte = 0; byte < format.bits / 8; ++byte)
                    data += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * byte)) & 0xFF);
            }
        }
    }
    return data;
}

// A whole WAV file of that tone, `seconds` long.
inline std::string toneWav(const Format &format, double seconds)
{
    const std::string data = toneData(format, static_cast<std::uint32_t>(seconds * format.rate));
    return wavFile(format, data, static_cast<std::uint32_t>(data.size()));
}

} // namespace wav_fixture
