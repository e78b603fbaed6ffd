#pragma once
// Which file a path leads to, told apart by device and inode, so that a walk
// that follows links to folders can notice it came back to a folder it has
// already entered.
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names, links followed; none when it cannot be
// read (missing, a dangling link, no permission).
std::optional<FileIdentity> file_identity(const QString& path);

// A file's identity with its size and last modification (nanoseconds): two
// stamps differ once the file was rewritten or replaced by another.
struct FileStamp {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what `path` names, links followed; none when it cannot be read.
std::optional<FileStamp> file_stamp(const QString& path);

}  // namespace platform

template <>
struct std::hash<platform::FileIdentity> {
    std::size_t operator()(const platform::FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.inode * 1000003u ^ id.device);
    }
};
