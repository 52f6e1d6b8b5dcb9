// Shows automated boxes or save dialogs and prints each result on a line of its own:
//   dialog_probe message COUNT   a Yes/No box per count; prints the IDxxx chosen
//   dialog_probe save COUNT      a save dialog per count; prints the name, or "<cancel>"
// It has no QApplication: when answers are automated, no widget and no display may be needed.

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialogs.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const std::string kind = argv[1];
    const int count = std::atoi(argv[2]);
    plat::FileDialog save(plat::FileDialog::Kind::Save, "Save", "Text (*.txt)|*.txt", "txt");
    for (int i = 0; i < count; ++i) {
        if (kind == "message") {
            std::printf("%d\n", plat::MessageBox(nullptr, "Go on?", "Probe",
                                                 plat::MB_YESNO | plat::MB_ICONQUESTION));
        } else if (kind == "save") {
            std::printf("%s\n", save.Execute(nullptr) ? save.FileName().c_str() : "<cancel>");
        } else {
            return 2;
        }
    }
    return 0;
}
