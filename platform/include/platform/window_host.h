#pragma once
// Owner side of the window station, in a Qt event loop: registers a top-level QWidget under a
// window class name and a caption, and dispatches the messages that other processes send it on
// the GUI thread (also inside modal dialogs' loops, since those run the same event dispatcher).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "platform/window_station.h"

class QWidget;

namespace plat {

class WindowHost final : public QObject {
    Q_OBJECT
public:
    // Handler of a message: a result, or nullopt to leave it to the default handling
    // (WM_CLOSE closes the window, WM_QUERYENDSESSION answers 1, everything else answers 0).
    using Handler =
        std::function<std::optional<std::int64_t>(std::uint32_t msg, std::uint64_t wParam,
                                                  std::int64_t lParam)>;

    WindowHost(QWidget* window, std::string className, std::string caption);
    ~WindowHost() override;
    Q_DISABLE_COPY_MOVE(WindowHost)

    // Publishes the window in the station so FindWindow can see it. False with *error set when
    // the socket or entry cannot be made.
    bool Register(std::string* error = nullptr);

    // Stands in for GetClassNameA on this window.
    const std::string& ClassName() const;
    // Stands in for SetWindowText: the window's title and the caption FindWindow matches.
    void SetCaption(const std::string& caption);
    const std::string& Caption() const;
    WindowId Id() const;

    void SetHandler(Handler handler);

    // Dispatches a message to this window in-process, as a send would (used for close signals).
    std::int64_t Dispatch(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);

    // Makes SIGTERM, SIGINT and SIGHUP arrive as WM_CLOSE on the GUI thread, and the session
    // manager's commit-data request as WM_QUERYENDSESSION (a 0 result cancels the log-off).
    void InstallCloseSignals();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Stands in for PostQuitMessage: asks the application's event loop to end with exitCode once it
// runs (also when called before the loop has started).
void PostQuitMessage(int exitCode);

}  // namespace plat
