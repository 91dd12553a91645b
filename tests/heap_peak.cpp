// operator new and delete for a test program that weighs its memory: each
// block counted as malloc gives it, and the most held at once kept.

#include "heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// What operator new holds now, and the most it has held since a Watch:
// the program's allocator can only count in one place.
std::atomic<std::size_t> heldNow{0};
std::atomic<std::size_t> heldMost{0};

void *take(std::size_t size) noexcept
{
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    const std::size_t now = heldNow.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t most = heldMost.load();
    while (now > most && !heldMost.compare_exchange_weak(most, now)) {
    }
    return block;
}

void give(void *block) noexcept
{
    if (!block)
        return;
    heldNow.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

void *takeOrThrow(std::size_t size)
{
    void *block = take(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void *operator new(std::size_t size) { return takeOrThrow(size); }
void *operator new[](std::size_t size) { return takeOrThrow(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return take(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return take(size); }
void operator delete(void *block) noexcept { give(block); }
void operator delete[](void *block) noexcept { give(block); }
void operator delete(void *block, std::size_t) noexcept { give(block); }
void operator delete[](void *block, std::size_t) noexcept { give(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { give(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { give(block); }

namespace heap {

Watch::Watch() : start_(heldNow.load()) { heldMost.store(start_); }

std::size_t Watch::peak() const
{
    const std::size_t most = heldMost.load();
    return most > start_ ? most - start_ : 0;
}

std::size_t Watch::held() const
{
    const std::size_t now = heldNow.load();
    return now > start_ ? now - start_ : 0;
}

} // namespace heap
