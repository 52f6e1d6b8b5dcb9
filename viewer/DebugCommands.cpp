// The commands of frmDebug: toolbar buttons, context menu items and the pane's shortcut keys.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>

#include "Debug.h"
#include "MessagePane.h"
#include "platform/locale_time.h"

void TfrmDebug::pbClearClick() {
    ClearMessages();
}

void TfrmDebug::pbOpenClick() {
    // Stay on Top is off while the dialog is open; after an error it stays off.
    const bool floating = cbFloat->isChecked();
    if (floating) cbFloat->setChecked(false);
    if (dlgOpen.Execute(this) && !Guarded([&] { LoadMessages(dlgOpen.FileName()); })) return;
    if (floating) cbFloat->setChecked(true);
}

void TfrmDebug::pbSaveClick() {
    const bool floating = cbFloat->isChecked();
    if (floating) cbFloat->setChecked(false);
    if (dlgSave.Execute(this) && !Guarded([&] { SaveMessages(dlgSave.FileName()); })) return;
    if (floating) cbFloat->setChecked(true);
}

void TfrmDebug::pbMarkClick() {
    AddMessage("*** (MARKED AT " + plat::CurrentLongTime() +
               ")*** *** *** *** *** *** **** *** ***");
}

void TfrmDebug::cbDebugOutputClick() {
    mnuDebugOutput->setChecked(cbDebugOutput->isChecked());
}

// The menu's option items: Qt has already turned the item's check mark over when these run.
void TfrmDebug::mnuFloatClick() {
    cbFloat->setChecked(!cbFloat->isChecked());
}

void TfrmDebug::mnuToolbarClick() {
    const bool shown = plToolbar->isHidden();
    plToolbar->setVisible(shown);
    cbToolbar->setChecked(shown);
    mnuToolbar->setChecked(shown);
}

void TfrmDebug::mnuDebugOutputClick() {
    cbDebugOutput->setChecked(mnuDebugOutput->isChecked());
}

void TfrmDebug::mnuLogConnectClick() {
    cbLogConnect->setChecked(!cbLogConnect->isChecked());
    mnuLogConnect->setChecked(cbLogConnect->isChecked());
}

// The clipboard commands act on the present selection and clipboard, whatever the menu showed
// when it was last open.
void TfrmDebug::mnuCutClick() {
    pane_->Flush();
    Messages->cut();
}

void TfrmDebug::mnuCopyClick() {
    pane_->Flush();
    Messages->copy();
}

void TfrmDebug::mnuPasteClick() {
    pane_->Flush();
    Messages->paste();
}

void TfrmDebug::mnuSelectAllClick() {
    pane_->Flush();
    Messages->selectAll();
}

void TfrmDebug::PopupMenu1Popup() {
    pane_->Flush();
    mnuFloat->setChecked(cbFloat->isChecked());
    mnuToolbar->setChecked(!plToolbar->isHidden());
    mnuDebugOutput->setChecked(cbDebugOutput->isChecked());
    mnuLogConnect->setChecked(cbLogConnect->isChecked());
    const bool selected = Messages->textCursor().hasSelection();
    mnuCut->setEnabled(selected);
    mnuCopy->setEnabled(selected);
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    mnuPaste->setEnabled(clip && clip->hasText() && !clip->text().isEmpty());
}
