// The settings of frmDebug in the product key, and the three stored check boxes.

#include <QCheckBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QWindow>

#include "Debug.h"
#include "Product.h"
#include "RegStrings.h"
#include "SettingsText.h"
#include "ViewerNames.h"
#include "platform/files.h"

namespace {

std::string Read(const char* name, const char* defaultText = "") {
    return ReadRegString(product::kProductKey, name, defaultText);
}

void Write(const char* name, const std::string& text) {
    WriteRegString(product::kProductKey, name, text);
}

// Sets a box quietly; the caller runs its handler, changed or not.
void SetBox(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

}  // namespace

void TfrmDebug::ResolveLogFile() {
    LogFileName = Read("LogFile");
    if (!plat::FileExists(LogFileName)) LogFileName = ProgramFolder() + kDefaultLogName;
}

void TfrmDebug::LoadSettings() {
    SetBox(cbFloat, OptionOn(Read("Floating")));
    cbFloatClick();
    SetBox(cbToolbar, OptionOn(Read("Toolbar")));
    cbToolbarClick();
    SetBox(cbLogConnect, OptionOn(Read("LogConnect", "0")));
    cbLogConnectClick();
    // Each value is applied before the next is read; a bad one ends the sequence there.
    if (const std::string t = Read("Top"); !t.empty()) move(pos().x(), StrToInt(t));
    if (const std::string t = Read("Left"); !t.empty()) move(StrToInt(t), pos().y());
    if (const std::string t = Read("Width"); !t.empty())
        SetOuterSize(StrToInt(t), outerSize_.height());
    if (const std::string t = Read("Height"); !t.empty())
        SetOuterSize(outerSize_.width(), StrToInt(t));
    RememberPlacement();
    if (const std::string t = Read("WindowState"); !t.empty()) SetWindowStateNumber(StrToInt(t));
}

void TfrmDebug::SaveSettings() {
    Write("Floating", IsTopmost() ? "1" : "0");
    Write("Toolbar", plToolbar->isHidden() ? "0" : "1");
    const int state = WindowStateNumber();
    if (state == 0) {
        // Minimised from the title bar, the window keeps the placement it had before.
        const QRect frame = (windowState() & Qt::WindowMinimized) ? normalFrame_ : frameGeometry();
        Write("Top", std::to_string(frame.y()));
        Write("Left", std::to_string(frame.x()));
        Write("Width", std::to_string(frame.width()));
        Write("Height", std::to_string(frame.height()));
    }
    Write("WindowState", std::to_string(state));
    Write("LogFile", LogFileName);
}

void TfrmDebug::SetWindowStateNumber(int number) {
    // Numbers other than 1 and 2 were never written by the viewer: they mean normal.
    switch (number) {
        case 1:
            minimisedBySettings_ = true;
            setWindowState(Qt::WindowMinimized);
            break;
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        default:
            setWindowState(Qt::WindowNoState);
            break;
    }
}

int TfrmDebug::WindowStateNumber() const {
    Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) {
        // Only a minimise that the stored settings asked for counts as minimised.
        if (minimisedBySettings_) return 1;
        s = stateBeforeMinimise_;
    }
    return (s & Qt::WindowMaximized) ? 2 : 0;
}

bool TfrmDebug::IsTopmost() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmDebug::SetStayOnTop(bool on) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* w = windowHandle()) {
        // Changing the flags of a shown widget would hide and re-create its window; the native
        // window takes the hint directly.
        overrideWindowFlags(flags);
        w->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TfrmDebug::cbFloatClick() {
    SetStayOnTop(cbFloat->isChecked());
}

void TfrmDebug::cbToolbarClick() {
    plToolbar->setVisible(cbToolbar->isChecked());
}

void TfrmDebug::cbLogConnectClick() {
    Write("LogConnect", cbLogConnect->isChecked() ? "1" : "0");
}
