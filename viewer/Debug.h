#pragma once
// TfrmDebug, the viewer's main window frmDebug: the toolbar, the pane `Messages` and the context
// menu `PopupMenu1`; the start-up sequence (FormCreate) and the close steps (FormCloseQuery);
// the handlers of the five client messages; the pane and log-file operations; the settings
// steps and the commands.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QRect>
#include <QWidget>

#include "platform/dialogs.h"
#include "platform/window_host.h"

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class MessagePane;

class TfrmDebug final : public QWidget {
    Q_OBJECT
public:
    // Where the program's run stands.
    enum class State { Starting, Running, Closing, Ending, Ended };

    // Creates the window from its design and runs FormCreate; the caller shows it.
    explicit TfrmDebug(QWidget* parent = nullptr);
    ~TfrmDebug() override;
    Q_DISABLE_COPY_MOVE(TfrmDebug)

    // Controls, named as in the design.
    QFrame* plToolbar = nullptr;
    QToolButton* pbClear = nullptr;
    QToolButton* pbOpen = nullptr;
    QToolButton* pbSave = nullptr;
    QToolButton* pbMark = nullptr;
    QCheckBox* cbFloat = nullptr;
    QCheckBox* cbToolbar = nullptr;
    QCheckBox* cbDebugOutput = nullptr;
    QCheckBox* cbLogConnect = nullptr;
    QPlainTextEdit* Messages = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mnuClear = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuSelectAll = nullptr;
    QAction* mnuImport = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuMark = nullptr;
    QAction* mnuFloat = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuDebugOutput = nullptr;
    QAction* mnuLogConnect = nullptr;
    plat::FileDialog dlgOpen;
    plat::FileDialog dlgSave;

    // The full path of the current log file.
    std::string LogFileName;

    State state() const { return state_; }
    plat::WindowHost& Host() { return *host_; }
    MessagePane& Pane() { return *pane_; }
    // The pane's text, byte for byte.
    const std::string& PaneText() const;

    // Start-up and close.
    void FormCreate();
    // Runs the close steps; true when all of them succeeded. An error is shown in the standard
    // error box and leaves the window open.
    bool FormCloseQuery();

    // The pane and the log file.
    void AddMessage(const std::string& text);
    void ClearMessages();
    void LoadMessages(const std::string& path);
    void SaveMessages(const std::string& path);
    void SetLogFile(const std::string& path);

    // Settings.
    void ResolveLogFile();
    void LoadSettings();
    void SaveSettings();
    bool IsTopmost() const;

    // Commands and check boxes.
    void pbClearClick();
    void pbOpenClick();
    void pbSaveClick();
    void pbMarkClick();
    void cbFloatClick();
    void cbToolbarClick();
    void cbDebugOutputClick();
    void cbLogConnectClick();
    void mnuFloatClick();
    void mnuToolbarClick();
    void mnuDebugOutputClick();
    void mnuLogConnectClick();
    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuSelectAllClick();
    void PopupMenu1Popup();

    // A message from another process (the window station).
    std::optional<std::int64_t> WndProc(std::uint32_t msg, std::uint64_t wParam,
                                        std::int64_t lParam);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateToolbar();
    void CreatePane();
    void CreateMenu();
    void ConnectHandlers();
    void SetStayOnTop(bool on);
    void SetWindowStateNumber(int number);
    int WindowStateNumber() const;
    void RememberPlacement();
    // Sizes the outer frame; the frame's own size is known only once the window is shown, so
    // the first show sizes it again.
    void SetOuterSize(int width, int height);
    // Runs one file operation of a handler, showing its error in the standard error box.
    bool Guarded(const std::function<void()>& operation);
    void ClientMessage(std::uint32_t msg);

    std::unique_ptr<plat::WindowHost> host_;
    MessagePane* pane_ = nullptr;
    State state_ = State::Starting;
    // The normal-state frame and the state before a minimise from the title bar, which the
    // close stores (see SaveSettings).
    QRect normalFrame_;
    Qt::WindowStates stateBeforeMinimise_ = Qt::WindowNoState;
    bool minimisedBySettings_ = false;
    QSize outerSize_;
    bool shownOnce_ = false;
};
