#pragma once
// The machine's memory as the system reports it now.
#include <QtGlobal>

namespace platform {

struct MemoryFigures {
    // Bytes of physical memory; 0 where the system does not say.
    qint64 physical = 0;
    // Bytes that can be had now without swapping (MemAvailable); 0 where the
    // system does not say.
    qint64 available = 0;
};

// Read afresh on each call (a few microseconds).
MemoryFigures memory_figures();

// Gives the memory freed inside the process back to the system. The
// allocator keeps what a thread freed for that thread's next use, so a
// worker that has finished a large picture would otherwise hold its size on
// while another worker runs the next one.
void release_free_memory();

}  // namespace platform
