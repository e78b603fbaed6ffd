#pragma once
// Pieces every batch script shares: the top-level error catch, path texts as
// the scripts print them, and output files that only appear once complete.
#include <QString>
#include <QStringList>

#include "app/platform/safe_files.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace script_support {

// An error that ends a script run; its text goes to standard error.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Runs a script body: starts the image library, and turns any error that
// leaves `body` into its text on standard error and status 1. With
// `defer_modules` the library's plugin modules are left for `body` to load
// (image_io::load_modules_unless_builtin) once it knows its inputs.
int run(const QStringList& argv, const std::function<int()>& body, bool defer_modules = false);

// Ends the process with `status` as soon as standard output and error are
// flushed, skipping the teardown (destructors, thread pools joining, the
// image library's shutdown), which a run of many pictures pays for tens of
// milliseconds after its last line. Only for a script whose every output is
// committed and reported, and whose lines are all written (print_line
// flushes each). A failed flush turns status 0 into 1.
[[noreturn]] void end_process(int status);

// One line of a script's output, on standard output (print_line) or standard
// error (print_error), flushed. Control characters, which a file name or a
// path may hold (a line break, a carriage return, an escape), are written as
// platform::escaped_controls writes them: one line stays one line and never
// moves the terminal's cursor. Everything else is written as it is. A line
// print_line cannot write is a ScriptError; a body that returns 0 after any
// failed write to standard output or error ends with status 1 in run().
void print_line(const QString& line);
void print_error(const QString& line);

// File name of the program path, as usage lines show it.
QString prog_name(const QStringList& argv);

// Joins folder parts the way the scripts build their folders from the
// command line: not made absolute, "." parts and doubled separators dropped.
QString join(const QString& base, const QString& name);

// Path as the platform writes it (native separators).
QString shown(const QString& path);

// Absolute form with links resolved as far as the path exists.
QString resolved_absolute(const QString& path);

// Creates a folder with its parents; a failure is a ScriptError.
void make_dirs(const QString& path);

// Refuses, before any work, a folder holding image files (by `exts`) whose
// names are not valid UTF-8: they could be neither read nor skipped without
// shifting what follows. The ScriptError names each file, its undecodable
// bytes escaped ("caf\xE9.jpg"), so the user can rename it.
void refuse_undecodable_names(const QString& folder, bool recursive, const QStringList& exts);

// Stable sort by the lower-cased text, code unit by code unit.
void sort_by_lower_name(QStringList& paths);

// Writes `data` to a temporary file for `target` that appears there only when
// committed, and flushes it to disk (so that workers flush side by side and
// a commit only renames); a failure is a ScriptError naming `target` and the
// cause.
std::unique_ptr<platform::PendingFile> write_temp(const QString& target, const QByteArray& data);

// Puts a finished temporary file at its target, replacing it unless
// `no_replace` is set, without flushing the folder: a group of files placed
// together then flushes their folder once (flush_folder). Returns false
// only when `no_replace` is set and the target exists; any other failure
// throws. The temporary is gone either way.
bool place(platform::PendingFile& file, bool no_replace);

// Flushes `folder`, so that names placed in it survive a crash.
void flush_folder(const QString& folder);

// place() then flush_folder(): one file committed on its own.
bool commit(platform::PendingFile& file, bool no_replace);

// Writes `data` to `target` through a temporary file, replacing it.
void save_output(const QString& target, const QByteArray& data);

}  // namespace script_support
