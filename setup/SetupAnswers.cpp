// Unattended use of the Setup window: each answer line is one thing a person would do.
//   Install Tellwick | Continue   press the install button (the default when the lines run out)
//   Abort | Readme.txt | Close    press that button, or the window's close box
//   Express Setup: on | off       tick or untick "Express Setup" (only while it is enabled)
//   Delphi library files: TEXT    type TEXT into that folder field and leave it
//   Tellwick files: TEXT          the same for the program folder field

#include <cstdio>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "TellwickSetup.h"
#include "platform/automation.h"

namespace setup {
namespace {

std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix, std::string* rest) {
    if (s.rfind(prefix, 0) != 0) return false;
    *rest = Trimmed(s.substr(prefix.size()));
    return true;
}

std::string Caption(const QPushButton* button) {
    return plat::StripAccelerator(button->text().toStdString());
}

}  // namespace

std::string TfrmSetup::VisiblePageText() const {
    if (plDestDir->isVisibleTo(this))
        return tfDetected->text().toStdString() +
               "\nDelphi library files: " + efLibraryDestDir->text().toStdString() +
               "\nTellwick files: " + efTellwickDestDir->text().toStdString();
    return "Quorix Tellwick 1.02\n" + tfDescription->text().toStdString() +
           "\nExpress Setup: " + (cbExpress->isChecked() ? "on" : "off") +
           (cbExpress->isEnabled() ? "" : " (disabled)");
}

void TfrmSetup::RunAnswers() {
    while (!ended_) {
        plat::DialogRecord record;
        record.kind = "form";
        record.caption = windowTitle().toStdString();
        record.text = VisiblePageText();
        record.buttons = {Caption(pbInstall), Caption(pbAbort), Caption(Button1)};
        record.defaultAnswer = Caption(pbInstall);
        std::string answer = Trimmed(plat::NextDialogAnswer().value_or(record.defaultAnswer));
        std::function<void()> action = AnswerAction(answer);
        if (!action) {
            std::fprintf(stderr,
                         "Setup answer \"%s\" names no action of the Setup window; pressing "
                         "\"%s\".\n",
                         answer.c_str(), record.defaultAnswer.c_str());
            answer = record.defaultAnswer;
            action = [this] { pbInstallClick(); };
        }
        // Logged before acting, so that the log shows the window before the boxes it leads to.
        plat::LogDialog(record, answer);
        action();
    }
}

std::function<void()> TfrmSetup::AnswerAction(const std::string& answer) {
    std::string rest;
    if (answer == "Install Tellwick" || answer == "Continue") return [this] { pbInstallClick(); };
    if (answer == "Abort") return [this] { pbAbortClick(); };
    if (answer == "Readme.txt") return [this] { Button1Click(); };
    if (answer == "Close") return [this] { close(); };
    if (StartsWith(answer, "Express Setup:", &rest) && (rest == "on" || rest == "off"))
        return [this, on = rest == "on"] {
            if (cbExpress->isEnabled()) cbExpress->setChecked(on);
        };
    if (StartsWith(answer, "Delphi library files:", &rest))
        return [this, rest] { TypeIntoField(efLibraryDestDir, rest); };
    if (StartsWith(answer, "Tellwick files:", &rest))
        return [this, rest] { TypeIntoField(efTellwickDestDir, rest); };
    return {};
}

void TfrmSetup::TypeIntoField(QLineEdit* field, const std::string& text) {
    field->setText(QString::fromStdString(text));
    efLibraryDestDirExit(field);
}

}  // namespace setup
