#pragma once
// Stand-alone rename-only script: the slate walk without scaling, writing
// into the working folder's renamed_only folder.
#include <QStringList>

namespace rename_only_from_slates {

// Same listing as the slate script.
QStringList iter_input_files(const QString& input_dir);

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace rename_only_from_slates
