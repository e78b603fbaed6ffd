// Executable of its own for the resize_only script, which no launch value reaches.
#include "tools/resize_only.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return resize_only::main(args);
}
