#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace convert {

// Sound codes in UTF-8, in memory that the conversion writes straight into:
// not a std::string, which clears what it grows by before anything is
// written there.
class CodeBuffer {
public:
    const char *data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }
    // Only ever shorter: what is past the size is dropped.
    void resize(std::size_t size) { size_ = size < size_ ? size : size_; }
    void append(std::string_view bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void push_back(char byte)
    {
        *room(1) = byte;
        ++size_;
    }

    // Where the next `count` bytes may be written, past the size; what was
    // written past it before stays.
    char *room(std::size_t count)
    {
        if (capacity_ - size_ < count) {
            const std::size_t capacity = std::max(2 * capacity_, size_ + count + 4096);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (capacity_ > 0)
                std::memcpy(grown.get(), data_.get(), capacity_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // `count` bytes written at room() now belong to it.
    void grew(std::size_t count) { size_ += count; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace convert
