// Executable of its own for the unified crop script, which the crop step
// script runs and no launch value reaches.
#include "tools/crop_from_alphaC.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return crop_from_alphaC::main(args);
}
