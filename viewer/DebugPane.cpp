// The pane and log-file operations of frmDebug.

#include <QPlainTextEdit>

#include "Debug.h"
#include "MessagePane.h"
#include "PaneFiles.h"
#include "platform/files.h"

// Showing a hidden window first means every new message brings the window up.
void TfrmDebug::AddMessage(const std::string& text) {
    if (isHidden()) show();
    pane_->AddMessage(text);
}

void TfrmDebug::ClearMessages() {
    pane_->Clear();
}

void TfrmDebug::LoadMessages(const std::string& path) {
    std::optional<std::string> text = ReadPaneFile(path);
    if (text) pane_->Replace(std::move(*text));
}

void TfrmDebug::SaveMessages(const std::string& path) {
    plat::WriteFileExclusive(path, pane_->Text());
}

// The pane's text is saved to the old log file before the name changes, then replaced by the new
// file's text if that file exists.
void TfrmDebug::SetLogFile(const std::string& path) {
    if (CanWriteFile(path)) {
        SaveMessages(LogFileName);
        LogFileName = path;
        LoadMessages(path);
        return;
    }
    std::string shown = path;
    for (char& c : shown)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    AddMessage("Error: Cannot set LogFile to \"" + shown + "\"");
}
