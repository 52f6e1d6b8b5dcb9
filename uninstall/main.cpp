// Sweeper: the uninstaller. No window of its own, no arguments, exit code 0 in every case.

#include <QApplication>

#include "Sweeper.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    try {
        RunSweeper();
    } catch (...) {
        // Nothing that fails may change the exit code; every step ignores its own failures.
    }
    return 0;
}
