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

}  // namespace platform
