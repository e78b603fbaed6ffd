#pragma once
// Stand-alone resize-only script: every input image scaled to a long side and
// written as JPEG under its own base name into the working folder's resized
// folder. The scaling rule is image_io::resize_image.
#include <QStringList>

namespace resize_only {

// Same listing as the slate script.
QStringList iter_input_files(const QString& input_dir);

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace resize_only
