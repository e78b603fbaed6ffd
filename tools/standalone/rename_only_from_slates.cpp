// Executable of its own for the rename_only_from_slates script, which no launch value reaches.
#include "tools/rename_only_from_slates.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return rename_only_from_slates::main(args);
}
