// A stand-in viewer whose window can be found before its shared buffer exists, as in Debugger's
// start-up, only with a long pause between the two. Prints "window" once the window can be found,
// makes the buffer DELAY_MS later, then runs its event loop until WM_CLOSE.
//   tw_slow_start_viewer DELAY_MS

#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Product.h"
#include "platform/shared_memory.h"
#include "platform/window_host.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QApplication app(argc, argv);
    QWidget window;
    plat::WindowHost host(&window, product::kViewerClass, product::kViewerCaption);
    host.SetHandler(
        [&app](std::uint32_t msg, std::uint64_t, std::int64_t) -> std::optional<std::int64_t> {
            if (msg != plat::WM_CLOSE) return std::nullopt;
            app.quit();
            return 0;
        });
    if (!host.Register()) return 1;
    std::printf("window\n");
    std::fflush(stdout);
    usleep(useconds_t(std::atoi(argv[1])) * 1000);
    plat::HANDLE mapping = plat::CreateFileMapping(product::kMappingName, product::kBufferSize);
    if (!mapping || !plat::MapViewOfFile(mapping)) return 1;
    return app.exec();
}
