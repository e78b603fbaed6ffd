#pragma once
#include <QStringList>

namespace crop_from_alphaC_C_bg {

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace crop_from_alphaC_C_bg
