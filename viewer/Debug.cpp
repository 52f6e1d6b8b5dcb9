// frmDebug's life: creation with the start-up sequence, the close steps, and the messages that
// other processes send the window.

#include "Debug.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "MessagePane.h"
#include "Product.h"
#include "SharedBuffer.h"
#include "ViewerNames.h"
#include "platform/window_station.h"

namespace {

constexpr const char* kSearchCaption = "must not find current window";
constexpr const char* kMapFileError =
    "Error creating map file.\n\r\n\rThe map file for sharing memory could not be created.";
constexpr const char* kFilter = "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*";
// The longest window class name the platform hands out (a buffer of 255 bytes).
constexpr std::size_t kClassNameMax = 254;

}  // namespace

TfrmDebug::TfrmDebug(QWidget* parent)
    : QWidget(parent),
      dlgOpen(plat::FileDialog::Kind::Open, "Open", kFilter, "txt"),
      dlgSave(plat::FileDialog::Kind::Save, "Save", kFilter, "txt") {
    CreateControls();
    ConnectHandlers();
    host_ = std::make_unique<plat::WindowHost>(this, product::kViewerClass, "Debug Window");
    host_->SetHandler([this](std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
        return WndProc(msg, wParam, lParam);
    });
    std::string error;
    if (!host_->Register(&error)) plat::ShowStandardError(this, error);
    host_->InstallCloseSignals();
    RememberPlacement();
    FormCreate();
    if (state_ == State::Starting) state_ = State::Running;
}

TfrmDebug::~TfrmDebug() = default;

const std::string& TfrmDebug::PaneText() const {
    return pane_->Text();
}

void TfrmDebug::FormCreate() {
    try {
        // Single-instance test; the caption dance keeps the search from finding this window.
        const std::string className = host_->ClassName().substr(0, kClassNameMax);
        host_->SetCaption(kSearchCaption);
        const std::optional<plat::WindowId> other =
            plat::FindWindow(className, product::kViewerCaption);
        host_->SetCaption(product::kViewerCaption);
        if (other && *other) {
            plat::BringWindowToTop(*other);
            plat::PostQuitMessage(0);
            state_ = State::Ending;
            return;
        }
        if (!CreateSharedBuffer(kBufferKey, product::kBufferSize)) {
            plat::MessageBox(this, kMapFileError, "Information",
                             plat::MB_OK | plat::MB_ICONINFORMATION);
            plat::PostQuitMessage(0);
            state_ = State::Ending;
        }
        ResolveLogFile();
        LoadMessages(LogFileName);
        LoadSettings();
    } catch (const std::exception& e) {
        // The sequence ends at the failing step; the window runs with what was set before it.
        plat::ShowStandardError(this, e.what());
    }
}

bool TfrmDebug::FormCloseQuery() {
    try {
        SaveMessages(LogFileName);
        SaveSettings();
        FreeSharedBuffer(kBufferKey);
        return true;
    } catch (const std::exception& e) {
        plat::ShowStandardError(this, e.what());
        return false;
    }
}

void TfrmDebug::closeEvent(QCloseEvent* event) {
    switch (state_) {
        case State::Ending:
        case State::Ended:
            // A quit request during start-up ends the run without the close steps.
            event->accept();
            return;
        case State::Starting:
        case State::Closing:
            // Not running yet, or a close already under way (its error box is open).
            event->ignore();
            return;
        case State::Running:
            break;
    }
    state_ = State::Closing;
    if (FormCloseQuery()) {
        state_ = State::Ended;
        event->accept();
    } else {
        state_ = State::Running;
        event->ignore();
    }
}

std::optional<std::int64_t> TfrmDebug::WndProc(std::uint32_t msg, std::uint64_t, std::int64_t) {
    switch (msg) {
        case product::WM_DEBUG_PRINT:
        case product::WM_DEBUG_LOAD:
        case product::WM_DEBUG_SAVE:
        case product::WM_DEBUG_SETLOG:
        case product::WM_DEBUG_CLEAR:
            ClientMessage(msg);
            return 0;
        case plat::WM_QUERYENDSESSION:
            // The log-off query runs the close steps and leaves the window open.
            if (state_ != State::Running) return 1;
            state_ = State::Closing;
            {
                const bool ok = FormCloseQuery();
                state_ = State::Running;
                return ok ? 1 : 0;
            }
        default:
            return std::nullopt;
    }
}

bool TfrmDebug::Guarded(const std::function<void()>& operation) {
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        plat::ShowStandardError(this, e.what());
        return false;
    }
}

void TfrmDebug::ClientMessage(std::uint32_t msg) {
    if (!cbDebugOutput->isChecked()) return;
    // The text is taken now, while the message is handled: the sender keeps it in place until
    // the send returns.
    std::string text;
    if (msg != product::WM_DEBUG_CLEAR) ReadSharedBuffer(kBufferKey, text);
    Guarded([&] {
        switch (msg) {
            case product::WM_DEBUG_PRINT:
                AddMessage(text);
                break;
            case product::WM_DEBUG_LOAD:
                LoadMessages(text);
                break;
            case product::WM_DEBUG_SAVE:
                SaveMessages(text);
                break;
            case product::WM_DEBUG_SETLOG:
                SetLogFile(text);
                break;
            default:
                ClearMessages();
                break;
        }
    });
}

bool TfrmDebug::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Messages && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier) {
            switch (key->key()) {
                case Qt::Key_Delete:
                    pbClearClick();
                    return true;
                case Qt::Key_X:
                    mnuCutClick();
                    return true;
                case Qt::Key_C:
                    mnuCopyClick();
                    return true;
                case Qt::Key_V:
                    mnuPasteClick();
                    return true;
                case Qt::Key_A:
                    mnuSelectAllClick();
                    return true;
                default:
                    break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmDebug::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (windowState() & Qt::WindowMinimized) {
            if (!(old & Qt::WindowMinimized)) stateBeforeMinimise_ = old;
        } else {
            minimisedBySettings_ = false;
        }
    }
    QWidget::changeEvent(event);
}

void TfrmDebug::moveEvent(QMoveEvent* event) {
    RememberPlacement();
    QWidget::moveEvent(event);
}

void TfrmDebug::resizeEvent(QResizeEvent* event) {
    RememberPlacement();
    QWidget::resizeEvent(event);
}

void TfrmDebug::SetOuterSize(int width, int height) {
    outerSize_ = QSize(width, height);
    const QPoint framePos = pos();
    resize(outerSize_ - (frameGeometry().size() - size()));
    // A shown window is resized by its inner area, which a platform may shift (the offscreen one
    // pushes an inner edge left of or above its frame margin back in); the outer frame keeps its
    // place, off the screen or not.
    QWindow* window = windowHandle();
    if (window && windowState() == Qt::WindowNoState && window->framePosition() != framePos)
        window->setFramePosition(framePos);
}

void TfrmDebug::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (frameGeometry().size() != outerSize_)
            SetOuterSize(outerSize_.width(), outerSize_.height());
    }
}

void TfrmDebug::RememberPlacement() {
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        normalFrame_ = frameGeometry();
}
