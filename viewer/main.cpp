// Debugger: the viewer's program entry.

#include <QApplication>

#include "Debug.h"
#include "Product.h"
#include "SharedBuffer.h"

int main(int argc, char** argv) {
    // The buffer list exists before anything else of the viewer's own.
    SharedBufferList = new TSharedBufferList;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(product::kAppTitle));
    auto* frmDebug = new TfrmDebug;
    frmDebug->show();
    const int exitCode = QApplication::exec();
    delete frmDebug;
    // Buffers still recorded are left to the operating system.
    delete SharedBufferList;
    return exitCode;
}
