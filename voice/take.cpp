/*
 * Moves recordings between sound files and `Take`, with libsndfile for the files and libsamplerate
 * for the rate. Reading keeps the file's own rate, so a caller that needs another one passes the
 * take through `resampled` afterwards. Failures of the file functions go through `fail`, which
 * throws, so the code after a check can rely on it.
 */
#include "take.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace voice {

namespace {

// Closes the file on every way out, also when `fail` throws, but drops the result of `sf_close`.
struct CloseFile {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, CloseFile>;

[[noreturn]] void fail(const char *doing, const std::filesystem::path &path, const std::string &reason)
{
    throw FileError(doing + ("\"" + path.string() + "\"") + (reason.empty() ? "" : ": " + reason), reason);
}

} // namespace

Take readTake(const std::filesystem::path &path)
{
    SF_INFO info{};
    File file(sf_open(path.c_str(), SFM_READ, &info));
    // Without a handle, libsndfile is asked for the error of the latest open; later errors are
    // asked of the file itself.
    if (!file)
        fail("cannot read ", path, sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1)
        fail("cannot read ", path, "no channels");
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file.get(), frames.data(), info.frames);
    // A file that ends before the length its header gave is refused, not returned shortened.
    if (got != info.frames)
        fail("cannot read ", path, sf_strerror(file.get()));

    Take take;
    take.rate = info.samplerate;
    take.samples.resize(static_cast<size_t>(got));
    // Frames are interleaved, channel after channel. The mean, not the sum, keeps the mix in
    // range: 0.5 and -0.1 give 0.2.
    for (size_t i = 0; i < take.samples.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        take.samples[i] = sum / static_cast<float>(info.channels);
    }
    return take;
}

void writeRecording(const std::filesystem::path &path, const Take &recording)
{
    SF_INFO info{};
    info.samplerate = recording.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    File file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        fail("cannot write ", path, sf_strerror(nullptr));
    // Rounded here, by the scale libsndfile reads with, so that a sample
    // read back is the sample written and the bytes never depend on it.
    std::vector<short> pcm(recording.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double v = std::round(double(recording.samples[i]) * 32768.0);
        // Clamped before the cast, as a value outside `short` has no defined conversion: 1.0
        // scales to 32768 and is stored as 32767, while -1.0 fits exactly.
        pcm[i] = static_cast<short>(std::clamp(v, -32768.0, 32767.0));
    }
    const auto count = static_cast<sf_count_t>(pcm.size());
    if (sf_write_short(file.get(), pcm.data(), count) != count)
        fail("cannot write ", path, sf_strerror(file.get()));
    // Closed by hand because closing finishes the file and can still fail. `release` gives up
    // ownership first, so the deleter does not close it again.
    if (sf_close(file.release()) != 0)
        fail("cannot write ", path, "");
}

Take resampled(const Take &take, int rate)
{
    // An empty take only gets the new rate, which also keeps a default one, with rate 0, out of
    // the division below.
    if (take.rate == rate || take.samples.empty())
        return {take.samples, rate};
    const double ratio = double(rate) / take.rate;
    Take out;
    out.rate = rate;
    // Room for the expected length and a little more, as the converter stops when the output is
    // full; the resize after it keeps what was produced.
    out.samples.resize(static_cast<size_t>(std::ceil(double(take.samples.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = take.samples.data();
    data.input_frames = static_cast<long>(take.samples.size());
    data.data_out = out.samples.data();
    data.output_frames = static_cast<long>(out.samples.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    if (src_simple(&data, SRC_SINC_BEST_QUALITY, 1) != 0)
        throw std::runtime_error("cannot resample");
    out.samples.resize(static_cast<size_t>(data.output_frames_gen));
    return out;
}

} // namespace voice
