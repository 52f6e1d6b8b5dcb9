// A window owner for the window station tests: registers a window in a Qt event loop and answers
// the test messages below. Prints "ready <window id>" once it can be found, and "close" when a
// close request reaches it.
//   window_owner CLASS CAPTION [--quit-early CODE]

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <cstdio>
#include <string>

#include "platform/window_host.h"
#include "window_test_messages.h"

namespace {

std::optional<std::int64_t> Handle(plat::WindowHost& host, QWidget& window, std::uint32_t msg,
                                   std::uint64_t wParam, std::int64_t lParam) {
    static std::int64_t recorded = 0;
    static std::int64_t modalDepth = 0;
    switch (msg) {
        case kAdd:
            return std::int64_t(wParam) + lParam;
        case kOpenModal: {
            QDialog dialog(&window);
            dialog.setWindowTitle("modal");
            ++modalDepth;
            bool rejected = dialog.exec() == QDialog::Rejected;
            --modalDepth;
            return rejected ? kModalClosed : 0;
        }
        case kModalOpen:
            return modalDepth;
        case kCloseModal:
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
                return 1;
            }
            return 0;
        case kRecord:
            recorded = recorded * 10 + std::int64_t(wParam);
            return 0;
        case kRecorded:
            return recorded;
        case kSetCaption:
            host.SetCaption("renamed " + std::to_string(wParam));
            return 1;
        case kBusy:
            usleep(useconds_t(wParam) * 1000);
            return 1;
        case kIsActive:
            return window.isActiveWindow();
        case plat::WM_CLOSE:
            std::printf("close\n");
            std::fflush(stdout);
            return std::nullopt;  // the default handling closes the window
        default:
            return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return 2;
    QApplication app(argc, argv);
    QWidget window, other;
    plat::WindowHost host(&window, argv[1], argv[2]);
    host.SetHandler([&](std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
        return Handle(host, window, msg, wParam, lParam);
    });
    std::string error;
    if (!host.Register(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    host.InstallCloseSignals();
    window.show();
    // Another window in front, so that bringing ours to the top has something to do.
    other.setWindowTitle("other");
    other.setAttribute(Qt::WA_QuitOnClose, false);  // closing our window alone ends the owner
    other.show();
    other.activateWindow();
    if (argc == 5) plat::PostQuitMessage(std::atoi(argv[4]));
    std::printf("ready %s\n", host.Id().id.c_str());
    std::fflush(stdout);
    return app.exec();
}
