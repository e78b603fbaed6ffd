#pragma once
// Slate script: names a working folder's input images by the lot numbers of
// slate images and/or scales them, writing JPEGs into one output folder.
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include "tools/argparse.h"

namespace rename_and_resize_from_slates {

// The script's command line: --workdir, --mode, --max_side, --jpg_quality and
// the two flag pairs, with `prog` shown in usage and errors.
argparse::Parser make_parser(const QString& prog);

// A slate's name: a hyphen and 2 to 6 digits (optionally " (n)") right
// before .jpg/.jpeg/.png, any case. Group 1 is the lot number as written.
const QRegularExpression& LOT_PATTERN();
// Extensions of the images read, lower case.
const QStringList& VALID_EXTS();

// Files directly in `input_dir` with a valid extension, sorted by their
// lower-cased name (stable). Throws script_support::ScriptError.
QStringList iter_input_files(const QString& input_dir);

// The opening of the two stand-alone twins: makes `workdir`/`out_name` (before
// looking at the input), lists `workdir`/input and prints "<label> | Found N
// file(s) in <input>". Returns the files; the output folder goes to `out_dir`.
// Throws script_support::ScriptError when the input folder is missing.
QStringList open_twin_folders(const QString& workdir, const QString& out_name, const QString& label,
                              QString* out_dir);

// The walks. Each prints its per-file lines and summary and throws
// script_support::ScriptError at the first file that fails; outputs of the
// files before it stay, nothing after it is written. Images are worked on in
// parallel, but lines, names and the skip test follow the list order.
void process_resize_only(const QStringList& files, const QString& out_dir, int max_side, int jpeg_quality,
                         bool skip_existing, bool prevent_upscale);
void process_rename_only_from_slates(const QStringList& files, const QString& out_dir, int jpeg_quality,
                                     bool skip_existing);
void process_rename_resize_from_slates(const QStringList& files, const QString& out_dir, int max_side,
                                       int jpeg_quality, bool skip_existing, bool prevent_upscale);

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

namespace detail {
// Decoding JPEGs at a reduced DCT scale before the Lanczos3 step; on by
// default, off only to compare against full-size scaling.
void set_shrink_on_load(bool on);
}  // namespace detail

}  // namespace rename_and_resize_from_slates
