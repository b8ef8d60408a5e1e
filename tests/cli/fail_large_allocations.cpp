// Loaded into fractal-render ahead of the C library, this makes every allocation of
// FAIL_ALLOCATIONS_FROM bytes or more fail, as when memory runs out, so that a test chooses
// which pictures run out of it: those that need a block that large.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

bool tooLarge(std::size_t size) {
    static const std::size_t limit = [] {
        const char* text = std::getenv("FAIL_ALLOCATIONS_FROM");
        return text == nullptr ? static_cast<std::size_t>(-1) : std::strtoull(text, nullptr, 10);
    }();
    if (size < limit)
        return false;
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    return tooLarge(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    const bool overflows = size != 0 && count > static_cast<std::size_t>(-1) / size;
    return overflows || tooLarge(count * size) ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    return tooLarge(size) ? nullptr : __libc_realloc(block, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return tooLarge(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    return tooLarge(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (tooLarge(size))
        return ENOMEM;
    *block = __libc_memalign(alignment, size);
    return *block == nullptr ? ENOMEM : 0;
}
