#pragma once
// Every flush to disk the platform's writers make goes through here, so that
// tests can see that a commit flushed its data before putting the file in
// place and its folder after, and benchmarks can measure what flushing costs.
#include <QString>

#include <functional>
#include <vector>

namespace platform {

// Flushes a file's data (and the metadata needed to read it back). Returns 0
// or the system's error number.
int flush_data(int fd);

// Flushes everything pending on the file system that holds `fd` in one call
// (a group of new files written together). Returns 0 or the error number.
int flush_file_system(int fd);

// Flushes a folder, so that names put in it or taken out survive a crash.
// Some file systems refuse to flush a folder; that is no error.
void flush_folder(const QString& folder);

namespace testing {

// What the writers did, in order, while recording is on.
// Written: a copy's temporary is complete (not yet flushed).
enum class DiskStep { Written, Data, FileSystem, Place, Folder, RemoveSource };

// Starts (clearing) or stops recording the steps of this process.
void record_disk_steps(bool on);
std::vector<DiskStep> recorded_disk_steps();
// Called by the writers at each step; runs the hook below.
void note_disk_step(DiskStep step);
// Runs `hook` at every step (before a flush, after the rest), so that a test
// can stop a child process there; an empty function removes it.
void set_disk_step_hook(std::function<void(DiskStep)> hook);

// Leaves out the flushes, to measure what they cost (benchmarks only).
void skip_flush(bool on);

// Makes every flush of a file's data and of a file system fail with `err`,
// as a failing disk does (0: off); for tests of the writers.
void fail_flushes(int err);

}  // namespace testing

}  // namespace platform
