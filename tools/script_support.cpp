/*
 * Carries a batch script from start to exit status: run() starts the image library, calls the body
 * and turns whatever it throws into an error line and status 1. The helpers report failure by
 * throwing ScriptError, so they belong inside that body. An output file passes through
 * write_temp(), place() and flush_folder() in that order; commit() joins the last two and
 * save_output() all three. The one state shared between calls is the console failure kept by the
 * platform layer, which run() reads once the body returns.
 */
#include "tools/script_support.h"

#include "app/platform/file_names.h"

#include "app/platform/console.h"
#include "app/platform/flushes.h"
#include "app/platform/safe_files.h"
#include "image/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace script_support {

void print_line(const QString& line) {
    // A run whose lines are lost (a full disk, a reader gone) stops: its
    // caller could not tell what it did.
    if (!platform::print_output_line(platform::escaped_controls(line)))
        throw ScriptError(QStringLiteral("Cannot write to ") + platform::console_failure());
}

void print_error(const QString& line) { platform::print_error_line(platform::escaped_controls(line)); }

int run(const QStringList& argv, const std::function<int()>& body, bool defer_modules) {
    try {
        // value(0) yields an empty string for an empty `argv`, where at(0) would be out of range.
        if (defer_modules) image_io::init_deferring_modules(argv.value(0));
        else image_io::init(argv.value(0));
        const int status = body();
        return status == 0 && !platform::console_failure().isEmpty() ? 1 : status;
    } catch (const ScriptError& e) {
        print_error(e.text());
    } catch (const vips::VError& e) {
        // libvips ends its messages with a line break, which print_error would otherwise write out
        // as an escape.
        print_error(QString::fromUtf8(e.what()).trimmed());
    } catch (const std::exception& e) {
        // An image library's Error among them: its what() is its text.
        print_error(QString::fromUtf8(e.what()));
    } catch (...) {
        // `body` is the caller's: whatever leaves it ends as a line, never a crash.
        print_error(QStringLiteral("unexpected error"));
    }
    return 1;
}

void end_process(int status) {
    // Both streams are flushed before either result is tested, so a failed stdout does not skip
    // stderr. _Exit itself need not flush them.
    const bool out_flushed = std::fflush(stdout) == 0;
    const bool err_flushed = std::fflush(stderr) == 0;
    std::_Exit(status == 0 && !(out_flushed && err_flushed) ? 1 : status);
}

QString prog_name(const QStringList& argv) {
    const QString name = QFileInfo(argv.value(0)).fileName();
    return name.isEmpty() ? QStringLiteral("morelimagetool") : name;
}

QString join(const QString& base, const QString& name) {
    // An empty base is the current folder, never the file-system root.
    const QString text = QDir::fromNativeSeparators(base) + QLatin1Char('/') + name;
    // Splitting drops the leading slash, so whether there was one is worked out first. With an
    // empty base the slash in `text` is only the separator: "" and "x" give "x", while "/a/." and
    // "b//c" give "/a/b/c". Parts named ".." are kept.
    const bool absolute = QDir::fromNativeSeparators(base).startsWith(QLatin1Char('/')) ||
                          (base.isEmpty() && name.startsWith(QLatin1Char('/')));
    QStringList kept;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".")) kept << part;
    const QString joined = kept.join(QLatin1Char('/'));
    if (absolute) return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString resolved_absolute(const QString& path) {
    // An empty path names the current folder.
    QString probe = QDir::cleanPath(QFileInfo(path.isEmpty() ? QStringLiteral(".") : path).absoluteFilePath());
    QString rest;
    // Climbs to the nearest existing ancestor, collecting the missing tail. If only /d/link
    // exists, /d/link/new/a.jpg leaves `rest` as "a.jpg", then "new/a.jpg", and the link alone is
    // resolved.
    while (!QFileInfo::exists(probe)) {
        const QFileInfo info(probe);
        const QString parent = info.path();
        // A root is its own parent; without this a missing root would loop forever.
        if (parent == probe) break;
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        probe = parent;
    }
    QString base = QFileInfo(probe).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist.
    if (base.isEmpty()) base = probe;
    if (rest.isEmpty()) return shown(base);
    return shown(QDir::cleanPath(base + QLatin1Char('/') + rest));
}

void make_dirs(const QString& path) {
    if (const platform::Status made = platform::make_dirs(path); !made)
        throw ScriptError(QStringLiteral("Cannot create folder ") + shown(path) + QStringLiteral(": ") + made.text());
}

void refuse_undecodable_names(const QString& folder, bool recursive, const QStringList& exts) {
    QStringList bad;
    for (const QString& name : platform::undecodable_names(folder, recursive)) {
        // Entries of `exts` must be spelled as file_suffix_lower returns them, since the match is
        // exact.
        const QString ext = platform::file_suffix_lower(name.section(QLatin1Char('/'), -1));
        if (exts.contains(ext)) bad << name;
    }
    if (bad.isEmpty()) return;
    throw ScriptError(QStringLiteral("File name(s) not valid UTF-8 in ") + shown(folder) + QStringLiteral(": ") +
                      bad.join(QStringLiteral(", ")) + QStringLiteral(". Rename them and run again."));
}

void sort_by_lower_name(QStringList& paths) {
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(paths.size()));
    // Each key is made once, not per comparison. Folders do not count: b/A.jpg and a/a.jpg tie and
    // keep their input order.
    for (const QString& p : paths) keyed.emplace_back(QFileInfo(p).fileName().toLower(), p);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    paths.clear();
    for (auto& k : keyed) paths << k.second;
}

namespace {
// place() ends in this call without a return value, which noreturn makes valid.
[[noreturn]] void cannot_write(const platform::PendingFile& file) {
    throw ScriptError(QStringLiteral("Cannot write ") + shown(file.target()) + QStringLiteral(": ") + file.cause());
}
}  // namespace

std::unique_ptr<platform::PendingFile> write_temp(const QString& target, const QByteArray& data) {
    auto file = std::make_unique<platform::PendingFile>(target);
    if (!file->is_open() || !file->write(data) || !file->flush()) cannot_write(*file);
    return file;
}

bool place(platform::PendingFile& file, bool no_replace) {
    bool existed = false;
    if (file.place(no_replace ? platform::CommitMode::NoReplace : platform::CommitMode::Replace, &existed))
        return true;
    if (no_replace && existed) return false;
    cannot_write(file);
}

void flush_folder(const QString& folder) { platform::flush_folder(QFileInfo(folder).absoluteFilePath()); }

bool commit(platform::PendingFile& file, bool no_replace) {
    const bool placed = place(file, no_replace);
    if (placed) flush_folder(QFileInfo(file.target()).absolutePath());
    return placed;
}

void save_output(const QString& target, const QByteArray& data) {
    // Without no_replace, commit() returns true or throws, so its result needs no check.
    commit(*write_temp(target, data), false);
}

}  // namespace script_support
