/*
 * Each flush first notes its step, then obeys the test switches, and only then makes the system
 * call. The switches are atomics, read without a lock, while the recorded steps and the hook share
 * one mutex.
 */
#include "app/platform/flushes.h"

#include <QFile>
#include <QMutex>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_skip{false};
std::atomic<bool> g_recording{false};
std::atomic<int> g_fail_flushes{0};

QMutex& steps_mutex() {
    static QMutex mutex;
    return mutex;
}

std::function<void(testing::DiskStep)>& hook() {
    static std::function<void(testing::DiskStep)> h;
    return h;
}
// Mirrors whether a hook is set, so that note_disk_step can return without locking when nobody
// listens.
std::atomic<bool> g_hooked{false};

std::vector<testing::DiskStep>& steps() {
    static std::vector<testing::DiskStep> list;
    return list;
}

}  // namespace

int flush_data(int fd) {
    testing::note_disk_step(testing::DiskStep::Data);
    // A simulated failure is checked before the skip switch, so it is reported even when flushes
    // are left out.
    if (const int err = g_fail_flushes.load()) return err;
    if (g_skip.load()) return 0;
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int flush_file_system(int fd) {
    testing::note_disk_step(testing::DiskStep::FileSystem);
    if (const int err = g_fail_flushes.load()) return err;
    if (g_skip.load()) return 0;
    return ::syncfs(fd) == 0 ? 0 : errno;
}

void flush_folder(const QString& folder) {
    testing::note_disk_step(testing::DiskStep::Folder);
    if (g_skip.load()) return;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

namespace testing {

void record_disk_steps(bool on) {
    const QMutexLocker lock(&steps_mutex());
    // The list is cleared on stopping too, so read the steps before turning recording off.
    steps().clear();
    g_recording.store(on);
}

std::vector<DiskStep> recorded_disk_steps() {
    const QMutexLocker lock(&steps_mutex());
    return steps();
}

void note_disk_step(DiskStep step) {
    if (!g_recording.load() && !g_hooked.load()) return;
    const QMutexLocker lock(&steps_mutex());
    // Checked again under the lock, since recording may have stopped after the first look.
    if (g_recording.load()) steps().push_back(step);
    // The hook runs with the mutex held; calling back into the recording functions from it would
    // deadlock, as QMutex is not recursive.
    if (hook()) hook()(step);
}

void set_disk_step_hook(std::function<void(DiskStep)> h) {
    const QMutexLocker lock(&steps_mutex());
    hook() = std::move(h);
    g_hooked.store(bool(hook()));
}

void skip_flush(bool on) { g_skip.store(on); }

void fail_flushes(int err) { g_fail_flushes.store(err); }

}  // namespace testing

}  // namespace platform
