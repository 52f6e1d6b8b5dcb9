/*
 * Builds the licence dialog and fills it with the compiled-in agreement. It then tries to replace
 * that text with License.rtf from the Setup folder and reports a failed load in the standard error
 * box. ShowModal either runs the dialog or takes the answer from dialog automation, and logs the
 * window together with the answer given.
 */
#include "License.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "BuiltinLicense.h"
#include "platform/automation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/rtf.h"

namespace setup {
namespace {

// A licence is a few pages; anything far larger is not one.
constexpr std::uint64_t kMaxLicenseBytes = 4 * 1024 * 1024;

}  // namespace

TfrmLicense::TfrmLicense(std::string setupDir, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      setupDir_(std::move(setupDir)) {
    BuildControls();
    // Loaded before FormCreate so that the window has an agreement even when the file cannot be
    // read.
    LoadBuiltinAgreement();
    FormCreate();
}

void TfrmLicense::BuildControls() {
    setWindowTitle("Tellwick License Agreement");
    setFixedSize(460, 349);

    efLicense = new QTextEdit(this);
    efLicense->setGeometry(5, 5, 449, 294);
    efLicense->setReadOnly(true);
    efLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    efLicense->setStyleSheet("QTextEdit { background: palette(button); }");

    pbDontAgree = new QPushButton("I Don't Agr&ee", this);
    pbDontAgree->setGeometry(5, 314, 90, 25);
    // Without auto-default, focusing "I Don't Agree" does not make it the default, so Enter still
    // means "I Agree".
    pbDontAgree->setAutoDefault(false);
    Button1 = new QPushButton("I &Agree", this);
    Button1->setGeometry(365, 314, 90, 25);
    Button1->setDefault(true);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, [this] { done(kAgree); });
    connect(pbDontAgree, &QPushButton::clicked, this, [this] { done(kDontAgree); });

    // Centred in the primary screen's available area; with no screen the window keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmLicense::LoadBuiltinAgreement() {
    plat::ReadRtf(kBuiltinLicenseRtf, efLicense->document());
}

void TfrmLicense::FormCreate() {
    // The file replaces the built-in agreement only when it loads whole; otherwise the user is
    // told and agrees or disagrees to the built-in one.
    const std::string path = setupDir_ + "License.rtf";
    try {
        // Errors from reading the file and from parsing it both arrive as plat::FileError and end
        // in the same box; other exception types are not caught here.
        const std::string rtf = plat::ReadFileExclusive(path, kMaxLicenseBytes);
        std::string why;
        if (!plat::ReadRtf(rtf, efLicense->document(), &why))
            throw plat::FileError("Cannot open file " + path + " as rich text: " + why);
    } catch (const plat::FileError& e) {
        plat::ShowStandardError(this, e.what());
    }
    efLicense->moveCursor(QTextCursor::Start);  // the agreement opens at its heading
}

void TfrmLicense::reject() {
    done(kDontAgree);
}

int TfrmLicense::ShowModal() {
    plat::DialogRecord record;
    record.kind = "form";
    record.caption = windowTitle().toStdString();
    record.text = efLicense->toPlainText().toStdString();
    record.buttons = {plat::StripAccelerator(Button1->text().toStdString()),
                      plat::StripAccelerator(pbDontAgree->text().toStdString())};
    // Index 0 is "I Agree", so automation choosing index 0 maps to kAgree.
    record.defaultAnswer = record.buttons[0];
    if (plat::DialogsAutomated())
        return plat::ChooseAutomatedButton(record) == 0 ? kAgree : kDontAgree;
    // Any result other than kDontAgree counts as agreement; reject() turns Esc and the close box
    // into kDontAgree.
    const int result = exec() == kDontAgree ? kDontAgree : kAgree;
    plat::LogDialog(record, record.buttons[result == kAgree ? 0 : 1]);
    return result;
}

}  // namespace setup
