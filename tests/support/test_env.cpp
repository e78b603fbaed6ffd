/*
 * Gives a test process its own home, configuration and temporary folders by pointing environment
 * variables into one sandbox, which is removed at exit. The removal walks the tree through folder
 * descriptors and can be used on other paths too. Beside it are small file helpers and a capture
 * of stderr that works on the descriptor itself.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

namespace {

// The sandbox, made once; removed at exit by the process that made it (a
// forked child that exits leaves it to its parent).
QTemporaryDir* g_root = nullptr;
pid_t g_root_owner = 0;

void remove_sandbox() {
    if (!g_root || ::getpid() != g_root_owner) return;
    remove_tree(g_root->path());
    delete g_root;
    g_root = nullptr;
}

// Removes `name` in the folder `dir_fd` and everything below it.
bool remove_at(int dir_fd, const char* name) {
    // Links are not followed, so a symlink is removed itself and its target stays. A name that is
    // already gone counts as success.
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir_fd, name, 0) == 0 || errno == ENOENT;
    // A folder a test made read-only (or unreadable) is opened up first.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dir_fd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    bool ok = true;
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return false;
        }
        // The names are gathered before anything is deleted, since removing entries during readdir
        // can upset the listing.
        std::vector<QByteArray> names;
        while (const dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            names.emplace_back(n);
        }
        // The call stands left of `&&`, so one failure does not keep the remaining entries from
        // being tried. The stream owns `fd`, which must stay open until this loop is done.
        for (const QByteArray& n : names) ok = remove_at(fd, n.constData()) && ok;
        ::closedir(d);
    }
    return (::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

}  // namespace

bool remove_tree(const QString& path) {
    return remove_at(AT_FDCWD, QFile::encodeName(path).constData());
}

// Call this before the application object is created, because Qt picks its platform plugin then. A
// repeated call keeps the same sandbox and sets the variables again.
void isolate_user_folders() {
    if (!g_root) {
        // The folder name says whose it is, should a crashed run leave it.
        g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/morel_test-XXXXXX"));
        g_root->setAutoRemove(false);  // remove_tree takes what QDir cannot
        g_root_owner = ::getpid();
        std::atexit(remove_sandbox);
    }
    const QString root = g_root->path();
    const auto set = [&](const char* name, const QString& sub) {
        const QString dir = root + QLatin1Char('/') + sub;
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    };
    set("APPDATA", QStringLiteral("appdata/Roaming"));
    set("LOCALAPPDATA", QStringLiteral("appdata/Local"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    set("XDG_STATE_HOME", QStringLiteral("home/.local/state"));
    set("HOME", QStringLiteral("home"));
    // Temporary folders of the test and of the programs it starts.
    set("TMPDIR", QStringLiteral("tmp"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    // A runtime folder is expected to be open to its owner alone.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A platform chosen from outside wins; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString sandbox_root() {
    return g_root ? g_root->path() : QString();
}

// Missing parent folders are made, and a file that cannot be opened aborts the whole test program.
void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// A file that cannot be opened reads the same as an empty one.
QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QStringList entry_names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

StderrCapture::StderrCapture() : _file(new QTemporaryFile()) {
    _file->open();
    // Text buffered so far is flushed to the old target first, or it would land in the capture.
    std::fflush(stderr);
    // Swapping descriptor 2 also catches output that bypasses the C stream, and that of child
    // processes started meanwhile.
    _saved_fd = ::dup(2);
    ::dup2(_file->handle(), 2);
}

StderrCapture::~StderrCapture() {
    stop();
    delete _file;
}

// Runs once: the saved descriptor becomes -1, so text() and the destructor can both call it.
void StderrCapture::stop() {
    if (_saved_fd < 0) return;
    std::fflush(stderr);
    ::dup2(_saved_fd, 2);
    ::close(_saved_fd);
    _saved_fd = -1;
    // A second handle reads from the start, whatever the write position of the first.
    QFile reader(_file->fileName());
    reader.open(QIODevice::ReadOnly);
    _text = QString::fromUtf8(reader.readAll());
}

QString StderrCapture::text() {
    stop();
    return _text;
}

}  // namespace testenv
