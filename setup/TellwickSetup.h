#pragma once
// The Setup window: three pages in one place (start, folders, status), the buttons Install,
// Abort and Readme, the choice of the Delphi version and of the two proposed folders, and the
// installation run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace setup {

class TfrmSetup final : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: the licence, the Delphi version and the proposed
    // folders. FormCreate may end Setup (Ended() is then true and the window must not be shown).
    explicit TfrmSetup(std::string setupDir, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TfrmSetup)

    // True once Setup has ended: the program leaves its event loop and exits with code 0.
    bool Ended() const { return ended_; }
    const std::string& SetupDir() const { return setupDir_; }

    // Handlers.
    void pbInstallClick();
    void pbAbortClick();
    void efLibraryDestDirExit(QLineEdit* sender);
    void Button1Click();

    // Unattended use (TELLWICK_DIALOG_ANSWERS set): takes one answer line after another and acts
    // on it until Setup ends; SetupAnswers.cpp lists the answers. Each action is logged as a form.
    void RunAnswers();

    std::string DelphiVersion;
    // The Tools-menu count read at start-up; nullopt when the stored text is not a whole number.
    std::optional<std::int32_t> TransferCount = 0;
    bool CopyFailed = false;

    QFrame* plStart = nullptr;
    QLabel* tfDescription = nullptr;
    QCheckBox* cbExpress = nullptr;
    QFrame* plDestDir = nullptr;
    QLabel* tfDetected = nullptr;
    QLineEdit* efLibraryDestDir = nullptr;
    QLineEdit* efTellwickDestDir = nullptr;
    QFrame* plStatus = nullptr;
    QPushButton* pbInstall = nullptr;
    QPushButton* pbAbort = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc does nothing: the window has no cancel button.
    void reject() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildStartPage();
    void BuildFolderPage();
    void BuildStatusPage();
    void FormCreate();
    // Both return false when Setup has ended.
    bool ConfirmLicense();
    bool ChooseLibraryFolder(std::string* folder);
    std::string ChooseProgramFolder();

    void InstallationRun();
    // Copies the copy table; false when the user cancelled after a copy error.
    bool CopyFiles(const std::string& libraryFolder, const std::string& programFolder);
    void EndSetup();

    // What an answer line does; empty when it names nothing.
    std::function<void()> AnswerAction(const std::string& answer);
    void TypeIntoField(QLineEdit* field, const std::string& text);
    std::string VisiblePageText() const;

    std::string setupDir_;
    int pageState_ = 0;  // 0 while the start page is up, 1 once the folder page has been shown
    bool running_ = false;
    bool ended_ = false;
};

}  // namespace setup
