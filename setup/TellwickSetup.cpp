/*
 * Runs the Setup window. The constructor builds three stacked pages (start, folder choice,
 * status), and FormCreate first asks for the licence, then detects Delphi, chooses both folders
 * and reads the Tools-menu count. pbInstallClick opens the folder page unless Express Setup is
 * ticked, and starts InstallationRun from the folder page or with Express ticked. running_ and
 * ended_ guard the buttons and the close box. EndSetup marks the end, closes the window and exits
 * the event loop.
 */
#include "TellwickSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "DelphiVersion.h"
#include "InstallRecord.h"
#include "License.h"
#include "Product.h"
#include "RegStrings.h"
#include "SetupRoutines.h"
#include "platform/files.h"
#include "platform/prefix.h"

namespace setup {
namespace {

constexpr const char* kNotInstalled =
    "Delphi is not properly installed.\n\r\n\rDelphi must be installed on your computer before "
    "you run this setup. Please (re-)install Delphi an try again.";
constexpr const char* kLibraryNotFound =
    "Library not found.\n\r\n\rThe Delhpi library files are not in the standard directory. "
    "Express Setup will not work. You must manually specify the path of the Delphi library "
    "files.";
constexpr const char* kAbortText =
    "Tellwick may be not properly installed.\n\r\n\rSome Tellwick files may be missing or not up "
    "to date. Please reinstall Tellwick to finish setup.";
constexpr const char* kDescription =
    "Setup installs Quorix Tellwick, a debug-output aid for 32-bit Delphi programs. Your "
    "program prints trace texts through the client unit; the Tellwick window shows them and "
    "keeps them in a log file.";

// Shared by all three pages; FormCreate also copies the start page's geometry onto the other two.
const QRect kPageRect(7, 5, 332, 135);

QFrame* NewPage(QWidget* parent) {
    auto* page = new QFrame(parent);
    page->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    page->setGeometry(kPageRect);
    return page;
}

QLabel* NewBoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* NewButton(const QString& caption, int top, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(376, top, 90, 25);
    return button;
}

std::string ReadProduct(const char* valueName) {
    return ReadRegString(product::kProductKey, valueName, "");
}

}  // namespace

TfrmSetup::TfrmSetup(std::string setupDir, QWidget* parent)
    : QDialog(parent), setupDir_(std::move(setupDir)) {
    BuildControls();
    // FormCreate runs inside the constructor, so the licence window and any message box appear
    // before this window is shown. EndSetup may already have run when the constructor returns.
    FormCreate();
}

void TfrmSetup::BuildControls() {
    setWindowTitle(kSetupTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont("MS Sans Serif", 8));
    setFixedSize(479, 152);
    BuildStartPage();
    BuildFolderPage();
    BuildStatusPage();

    // Default, so Enter presses it; FormCreate replaces this caption once the licence is accepted.
    pbInstall = NewButton("Install/Continue", 8, this);
    pbInstall->setDefault(true);
    pbAbort = NewButton("&Abort", 40, this);
    Button1 = NewButton("Readme.txt", 115, this);
    connect(pbInstall, &QPushButton::clicked, this, &TfrmSetup::pbInstallClick);
    connect(pbAbort, &QPushButton::clicked, this, &TfrmSetup::pbAbortClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmSetup::Button1Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSetup::BuildStartPage() {
    plStart = NewPage(this);
    NewBoldLabel("Quorix Tellwick 1.02", plStart)->setGeometry(10, 8, 312, 16);
    tfDescription = new QLabel(kDescription, plStart);
    tfDescription->setWordWrap(true);
    tfDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tfDescription->setGeometry(10, 30, 312, 74);
    cbExpress = new QCheckBox("Express Setup. No Directory Prompt.", plStart);
    cbExpress->setGeometry(10, 108, 312, 20);
    cbExpress->setChecked(true);
}

void TfrmSetup::BuildFolderPage() {
    plDestDir = NewPage(this);
    tfDetected = NewBoldLabel(QString(), plDestDir);
    tfDetected->setGeometry(10, 8, 312, 16);
    auto* libraryLabel = new QLabel("Delphi library files:", plDestDir);
    libraryLabel->setGeometry(10, 44, 100, 21);
    efLibraryDestDir = new QLineEdit(plDestDir);
    efLibraryDestDir->setGeometry(112, 44, 210, 21);
    auto* programLabel = new QLabel("Tellwick files:", plDestDir);
    programLabel->setGeometry(10, 84, 100, 21);
    efTellwickDestDir = new QLineEdit(plDestDir);
    efTellwickDestDir->setGeometry(112, 84, 210, 21);
    // The filter lets eventFilter see both fields lose focus.
    efLibraryDestDir->installEventFilter(this);
    efTellwickDestDir->installEventFilter(this);
    plDestDir->hide();
}

void TfrmSetup::BuildStatusPage() {
    plStatus = NewPage(this);
    auto* caption = new QLabel("Copying Tellwick files. Please wait ...", plStatus);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(plStatus->rect());
    plStatus->hide();
}

void TfrmSetup::FormCreate() {
    // When the licence is declined, EndSetup has already run and nothing else is set up.
    if (!ConfirmLicense()) return;
    // Set before the steps that can return early, so the count is known even then.
    TransferCount = 0;
    plDestDir->setGeometry(plStart->geometry());
    plStatus->setGeometry(plStart->geometry());
    // 0 is the start page and 1 the folder page.
    pageState_ = 0;
    pbInstall->setText("&Install Tellwick");
    DelphiVersion = DetectDelphiVersion();
    tfDetected->setText(QString::fromStdString("Installation of Delphi " + DelphiVersion +
                                               " detected on your machine."));
    std::string libraryFolder;
    // Fails only when Delphi's RootDir is missing; Setup has then already ended.
    if (!ChooseLibraryFolder(&libraryFolder)) return;
    const std::string programFolder = ChooseProgramFolder();
    // A count that is not a whole number is kept as unknown; the Tools-menu update then counts
    // the entries itself rather than overwrite another tool's.
    TransferCount = ParseTransferCount(ReadUserRegString(TransferKey(DelphiVersion), "Count", ""));
    efLibraryDestDir->setText(QString::fromStdString(libraryFolder));
    efTellwickDestDir->setText(QString::fromStdString(programFolder));
}

bool TfrmSetup::ConfirmLicense() {
    TfrmLicense license(setupDir_, this);
    if (license.ShowModal() == TfrmLicense::kDontAgree) {
        EndSetup();
        return false;
    }
    return true;
}

bool TfrmSetup::ChooseLibraryFolder(std::string* folder) {
    // An earlier LibraryPath is reused while its Tellwick.dcu is still there. The file name is
    // appended directly, so the stored path must end with a separator.
    const std::string earlier = ReadProduct("LibraryPath");
    if (plat::FileExists(earlier + "Tellwick.dcu")) {
        *folder = earlier;
        return true;
    }
    const std::string root =
        ReadRegString(std::string(product::kDelphiKeyBase) + DelphiVersion, "RootDir", "");
    if (root.empty()) {
        ShowInfo(this, kNotInstalled);
        EndSetup();
        return false;
    }
    // Example: RootDir "C:/Delphi" checks "C:/Delphi/Lib/Classes.dcu" and chooses
    // "C:/Delphi/Lib/".
    if (plat::FileExists(root + "/Lib/Classes.dcu")) {
        *folder = root + "/Lib/";
        return true;
    }
    // Without the library, the system drive's root is offered and Express is unticked and
    // disabled, so the folder page is always shown.
    ShowInfo(this, kLibraryNotFound);
    *folder = plat::SystemDrive() + "/";
    cbExpress->setChecked(false);
    cbExpress->setEnabled(false);
    return true;
}

std::string TfrmSetup::ChooseProgramFolder() {
    const std::string earlier = ReadProduct("Path");
    if (plat::FileExists(earlier + "Debugger.exe")) return earlier;
    // An empty ProgramFilesDir gives "/Tellwick/".
    return ReadRegString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "") +
           "/Tellwick/";
}

void TfrmSetup::pbInstallClick() {
    // Stops a second press or an automated answer from starting another run, or from acting after
    // Setup has ended.
    if (running_ || ended_) return;
    // Example: with Express ticked the first press runs at once; unticked, the first press shows
    // the folder page and the second press runs.
    if (pageState_ == 1 || cbExpress->isChecked()) {
        InstallationRun();
        return;
    }
    plDestDir->show();
    plStart->hide();
    pageState_ = 1;
    pbInstall->setText("Cont&inue");
}

void TfrmSetup::pbAbortClick() {
    if (running_ || ended_) return;
    ShowInfo(this, kAbortText);
    EndSetup();
}

// Serves both folder fields, taking the field from sender.
void TfrmSetup::efLibraryDestDirExit(QLineEdit* sender) {
    const std::string text = WithTrailingSlash(sender->text().toStdString());
    if (text != sender->text().toStdString()) sender->setText(QString::fromStdString(text));
}

void TfrmSetup::Button1Click() {
    ShowReadme(setupDir_);
}

bool TfrmSetup::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a folder field normalises it; switching to another application does not count
    // as leaving it.
    if (event->type() == QEvent::FocusOut &&
        (watched == efLibraryDestDir || watched == efTellwickDestDir)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moving into a popup, such as the field's context menu, does not count as leaving
        // the field either.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            efLibraryDestDirExit(static_cast<QLineEdit*>(watched));
    }
    // The base result is returned, so the event still reaches the field.
    return QDialog::eventFilter(watched, event);
}

void TfrmSetup::closeEvent(QCloseEvent* event) {
    // The close box ends Setup without a message, but not in the middle of the run.
    if (running_ && !ended_) {
        // The window stays open while the run is going; EndSetup sets ended_ first and can
        // therefore still close it.
        event->ignore();
        return;
    }
    // Stops the buttons and the answer loop once the close box is used.
    ended_ = true;
    event->accept();
}

void TfrmSetup::EndSetup() {
    // Must come before close() so that closeEvent accepts even while running_ is set.
    ended_ = true;
    close();
    // Every way of ending Setup leaves the event loop with status 0.
    QCoreApplication::exit(0);
}

}  // namespace setup
