#include "mark_positions.h"

#include "convert/sound_string.h"

#include <algorithm>
#include <cstddef>

namespace speechd {

namespace {

// Characters before a mark that its place in the sound string depends on.
constexpr std::size_t kContext = 16;

std::size_t codesOf(std::u32string_view text) { return convert::toSoundString(text).size(); }

} // namespace

std::vector<std::size_t> markPositions(const std::u32string &text, const std::vector<std::size_t> &offsets)
{
    std::vector<std::size_t> positions;
    positions.reserve(offsets.size());
    const std::u32string_view whole(text);
    std::size_t before = 0;   // the offset of the mark before
    std::size_t codes = 0;    // the codes of text[0, before)
    for (const std::size_t wanted : offsets) {
        const std::size_t offset = std::clamp(wanted, before, text.size());
        const std::size_t from = before > kContext ? before - kContext : 0;
        // text[0, offset) is text[0, before) and what follows, converted with
        // the context that changes how the piece before it ends.
        const auto grown = static_cast<std::ptrdiff_t>(codesOf(whole.substr(from, offset - from))) -
                           static_cast<std::ptrdiff_t>(codesOf(whole.substr(from, before - from)));
        if (grown > 0)
            codes += static_cast<std::size_t>(grown);
        before = offset;
        positions.push_back(codes);
    }
    return positions;
}

} // namespace speechd
