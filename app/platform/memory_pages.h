#pragma once
// Fresh large buffers (a camera picture, a flattened sheet) are otherwise
// mapped by the kernel one page at a time as the thread filling them first
// writes each page, which on some systems costs as much as decoding the
// picture. These map the pages ahead on a few threads instead.
#include <cstddef>
#include <thread>
#include <vector>

namespace platform {

// Maps the pages of [data, data + bytes) for writing on background threads,
// from the front, while the caller goes on filling the buffer. The contents
// are never touched, so the caller may write at the same time. Joins its
// threads when destroyed; the buffer must outlive the object (a buffer freed
// early only costs the kernel a refused request). Does nothing for small
// buffers or where the system cannot map ahead.
class PageMapper {
public:
    PageMapper(void* data, std::size_t bytes);
    ~PageMapper();
    PageMapper(const PageMapper&) = delete;
    PageMapper& operator=(const PageMapper&) = delete;

    // Waits until every page is mapped.
    void wait();

private:
    std::vector<std::thread> _threads;
};

// A zero-filled buffer in pages of its own, whose front can be given back to
// the system while the rest is still in use (an encoder's input planes,
// released as its pass leaves their rows). Throws std::bad_alloc when the
// system refuses the memory.
class ReleasablePages {
public:
    explicit ReleasablePages(std::size_t bytes);
    ~ReleasablePages();
    ReleasablePages(const ReleasablePages&) = delete;
    ReleasablePages& operator=(const ReleasablePages&) = delete;

    unsigned char* data() const { return _base; }
    // Gives back the whole pages among the first `bytes`; they read as zero
    // afterwards.
    void release(std::size_t bytes);

private:
    std::size_t _size;
    unsigned char* _base = nullptr;
    std::size_t _released = 0;
};

}  // namespace platform
