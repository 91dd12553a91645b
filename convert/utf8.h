#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace convert {

// Where a byte string stops being valid UTF-8.
struct Utf8Error {
    std::size_t offset; // of the first byte that does not belong
};

// Strict decoding: overlong forms, surrogates and values past U+10FFFF are errors.
std::u32string decodeUtf8(std::string_view bytes, std::optional<Utf8Error> *error = nullptr);
// Where decodeUtf8 would stop, without decoding: none for valid UTF-8.
std::optional<Utf8Error> findUtf8Error(std::string_view bytes);
std::string encodeUtf8(std::u32string_view text);

} // namespace convert
