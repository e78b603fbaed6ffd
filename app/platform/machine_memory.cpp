#include "app/platform/machine_memory.h"

#include <cstdio>

#include <malloc.h>
#include <unistd.h>

namespace platform {

MemoryFigures memory_figures() {
    MemoryFigures m;
    // /proc/meminfo gives both figures in kB; MemAvailable counts the page
    // cache that can be dropped, which the free pages of sysconf do not.
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long long kb = 0;
            if (std::sscanf(line, "MemTotal: %lld kB", &kb) == 1) m.physical = qint64(kb) * 1024;
            else if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) m.available = qint64(kb) * 1024;
        }
        std::fclose(f);
    }
    if (m.physical <= 0) {
        const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page > 0) m.physical = qint64(pages) * page;
    }
    return m;
}

void release_free_memory() { malloc_trim(0); }

}  // namespace platform
