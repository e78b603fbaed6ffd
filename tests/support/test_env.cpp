#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace testenv {

namespace {
QTemporaryDir* g_root = nullptr;
}

void isolate_user_folders() {
    if (!g_root) g_root = new QTemporaryDir();  // lives for the whole test process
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
    set("HOME", QStringLiteral("home"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString sandbox_root() {
    return g_root ? g_root->path() : QString();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

StderrCapture::StderrCapture() : _file(new QTemporaryFile()) {
    _file->open();
    std::fflush(stderr);
    _saved_fd = ::dup(2);
    ::dup2(_file->handle(), 2);
}

StderrCapture::~StderrCapture() {
    stop();
    delete _file;
}

void StderrCapture::stop() {
    if (_saved_fd < 0) return;
    std::fflush(stderr);
    ::dup2(_saved_fd, 2);
    ::close(_saved_fd);
    _saved_fd = -1;
    QFile reader(_file->fileName());
    reader.open(QIODevice::ReadOnly);
    _text = QString::fromUtf8(reader.readAll());
}

QString StderrCapture::text() {
    stop();
    return _text;
}

}  // namespace testenv
