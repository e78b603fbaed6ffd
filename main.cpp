/*
 * Hands the command line to launch::main and exits with its result.
 */
#include "app/launcher/launch.h"

int main(int argc, char** argv) {
    return launch::main(argc, argv);
}
