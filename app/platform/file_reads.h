#pragma once
// Plain reads of a file by descriptor, for a decoder that pulls its bytes
// through a callback of its own (no buffering, no copies beyond its buffer).
#include <QString>

#include <cstddef>

namespace platform {

// Opens `path` for reading (not inherited by child processes); -1 when it
// cannot be opened.
int open_for_reading(const QString& path);

// Reads up to `bytes` into `buffer`, going on after an interrupted call:
// the number read, 0 at the end of the file, -1 on an error.
long long read_some(int fd, void* buffer, std::size_t bytes);

// Closes a descriptor from open_for_reading (nothing for -1).
void close_file(int fd);

}  // namespace platform
