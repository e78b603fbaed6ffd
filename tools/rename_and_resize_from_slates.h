#pragma once
#include <QStringList>

namespace rename_and_resize_from_slates {

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace rename_and_resize_from_slates
