// Message boxes and file dialogs: automated through TELLWICK_DIALOG_ANSWERS and logged to
// TELLWICK_DIALOG_LOG, and the real Qt dialogs driven by a timer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_log.h"
#include "platform/automation.h"
#include "platform/dialogs.h"
#include "test_support.h"

using testing_support::ReadAll;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

const char* const kFilter = "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*";

// A private answer file and log for one test.
class Automated : public ::testing::Test {
protected:
    void Answer(const std::string& lines) { WriteAll(answers_, lines); }
    std::vector<QJsonObject> Log() { return ReadDialogLog(log_); }

    TempDir dir_;
    std::string answers_ = dir_ / "answers.txt";
    std::string log_ = dir_ / "log.jsonl";
    ScopedEnv answersEnv_{"TELLWICK_DIALOG_ANSWERS", answers_};
    ScopedEnv logEnv_{"TELLWICK_DIALOG_LOG", log_};
};

// Answer lines are taken in order; CR LF endings, empty lines and a last line without a line
// feed are lines like any other.
TEST_F(Automated, AnswerLinesAreTakenInOrder) {
    Answer("Yes\r\n\n/tmp/a b.txt\nlast");
    EXPECT_TRUE(plat::DialogsAutomated());
    EXPECT_EQ(plat::NextDialogAnswer(), "Yes");
    EXPECT_EQ(plat::NextDialogAnswer(), "");
    EXPECT_EQ(plat::NextDialogAnswer(), "/tmp/a b.txt");
    EXPECT_EQ(plat::NextDialogAnswer(), "last");
    EXPECT_EQ(plat::NextDialogAnswer(), std::nullopt);
    EXPECT_EQ(plat::NextDialogAnswer(), std::nullopt);
}

// Lines appended after some were consumed continue where the reading stopped; a file rewritten
// with other content starts again from its first line.
TEST_F(Automated, AppendedLinesContinueRewrittenFileRestarts) {
    Answer("OK\n");
    EXPECT_EQ(plat::NextDialogAnswer(), "OK");
    EXPECT_EQ(plat::NextDialogAnswer(), std::nullopt);
    Answer("OK\nCancel\n");
    EXPECT_EQ(plat::NextDialogAnswer(), "Cancel");
    Answer("Yes\nNo\n");
    EXPECT_EQ(plat::NextDialogAnswer(), "Yes");
    EXPECT_EQ(plat::NextDialogAnswer(), "No");
}

// A missing answer file means no answers: every box takes its default.
TEST_F(Automated, MissingAnswerFileGivesDefaults) {
    EXPECT_EQ(plat::NextDialogAnswer(), std::nullopt);
    EXPECT_EQ(plat::MessageBox(nullptr, "t", "c", plat::MB_OKCANCEL | plat::MB_DEFBUTTON2),
              plat::IDCANCEL);
}

// Control characters, quotes, backslashes and UTF-8 survive a round trip through the log; a
// byte that is not UTF-8 becomes U+FFFD instead of breaking the line.
TEST_F(Automated, LogLinesAreValidJsonWithEscapes) {
    plat::DialogRecord r{"message",
                         "Caption \"q\" \\ é",
                         "Line 1\n\rLine 2\t\x01 \xE2\x82\xAC bad:\xFF",
                         "warning",
                         {"OK"},
                         "OK"};
    plat::LogDialog(r, "OK");
    std::string raw = ReadAll(log_);
    EXPECT_NE(raw.find(R"(Line 1\n\rLine 2\t\u0001)"), std::string::npos) << raw;
    EXPECT_EQ(raw.find('\r'), std::string::npos);
    EXPECT_EQ(raw.back(), '\n');
    EXPECT_EQ(raw.find('\n'), raw.size() - 1) << "one line per record";
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Str(log[0], "caption"), "Caption \"q\" \\ é");
    EXPECT_EQ(Str(log[0], "text"), "Line 1\n\rLine 2\t\x01 \xE2\x82\xAC bad:\xEF\xBF\xBD");
    EXPECT_EQ(Str(log[0], "icon"), "warning");
    EXPECT_EQ(log[0].keys(),
              (QStringList{"answer", "buttons", "caption", "default", "icon", "kind", "text"}));
}

TEST(StripAccelerator, RemovesMarkersKeepsDoubledAmpersand) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"&Yes", "Yes"},     {"I &Agree", "I Agree"},   {"I Don't Agr&ee", "I Don't Agree"},
        {"A && B", "A & B"}, {"End&", "End"},           {"", ""},
        {"OK", "OK"},        {"&&&Install", "&Install"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(plat::StripAccelerator(in), out) << in;
}

struct BoxCase {
    const char* name;
    unsigned type;
    std::optional<std::string> answer;  // nullopt: the answer file has no line left
    int expectedId;
    std::vector<std::string> buttons;
    std::string defaultButton;
    std::string icon;
    std::string loggedAnswer;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxCases : public Automated, public ::testing::WithParamInterface<BoxCase> {};

// Every box logs its caption, text, icon, buttons and default, and returns the answer's ID;
// no line left or a line that names no button takes the default.
TEST_P(MessageBoxCases, AnswersAndLogs) {
    const BoxCase& c = GetParam();
    Answer(c.answer ? *c.answer + "\n" : "");
    const std::string text = "First line\n\r\n\rSecond line";
    EXPECT_EQ(plat::MessageBox(nullptr, text, "Box caption", c.type), c.expectedId);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Str(log[0], "kind"), "message");
    EXPECT_EQ(Str(log[0], "caption"), "Box caption");
    EXPECT_EQ(Str(log[0], "text"), text);
    EXPECT_EQ(Str(log[0], "icon"), c.icon);
    EXPECT_EQ(Buttons(log[0]), c.buttons);
    EXPECT_EQ(Str(log[0], "default"), c.defaultButton);
    EXPECT_EQ(Str(log[0], "answer"), c.loggedAnswer);
}

using namespace plat;
const std::vector<std::string> kOk = {"OK"}, kOkCancel = {"OK", "Cancel"}, kYesNo = {"Yes", "No"},
                               kYesNoCancel = {"Yes", "No", "Cancel"};

INSTANTIATE_TEST_SUITE_P(
    Dialogs, MessageBoxCases,
    ::testing::Values(
        BoxCase{"OkInformation", MB_OK | MB_ICONINFORMATION, "OK", IDOK, kOk, "OK", "information",
                "OK"},
        BoxCase{"OkRunOut", MB_OK | MB_ICONERROR, std::nullopt, IDOK, kOk, "OK", "error", "OK"},
        BoxCase{"CancelDefaultRunOut", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, std::nullopt,
                IDCANCEL, kOkCancel, "Cancel", "question", "Cancel"},
        BoxCase{"CancelDefaultAnsweredOk", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, "OK",
                IDOK, kOkCancel, "Cancel", "question", "OK"},
        BoxCase{"OkCancelAnsweredCancel", MB_OKCANCEL | MB_ICONINFORMATION, "Cancel", IDCANCEL,
                kOkCancel, "OK", "information", "Cancel"},
        BoxCase{"YesNoAnsweredNo", MB_YESNO | MB_ICONQUESTION, "No", IDNO, kYesNo, "Yes",
                "question", "No"},
        BoxCase{"AnswerNamesNoButton", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, "OK", IDNO,
                kYesNo, "No", "question", "No"},
        BoxCase{"EmptyAnswerLine", MB_OKCANCEL, "", IDOK, kOkCancel, "OK", "", "OK"},
        BoxCase{"AccessKeyCaseAndBlanksIgnored", MB_YESNOCANCEL | MB_ICONWARNING, "  &no ", IDNO,
                kYesNoCancel, "Yes", "warning", "No"},
        BoxCase{"ThirdDefault", MB_YESNOCANCEL | MB_DEFBUTTON3, std::nullopt, IDCANCEL,
                kYesNoCancel, "Cancel", "", "Cancel"},
        BoxCase{"DefaultPastTheButtonsIsTheFirst", MB_YESNO | MB_DEFBUTTON3, std::nullopt, IDYES,
                kYesNo, "Yes", "", "Yes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard error box: the text with ".", the application's display name, error icon, OK.
TEST_F(Automated, StandardErrorBox) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Some Program"));
    plat::ShowStandardError(nullptr, "Cannot open file /x/License.rtf");
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Str(log[0], "caption"), "Some Program");
    EXPECT_EQ(Str(log[0], "text"), "Cannot open file /x/License.rtf.");
    EXPECT_EQ(Str(log[0], "icon"), "error");
    EXPECT_EQ(Buttons(log[0]), kOk);
    EXPECT_EQ(Str(log[0], "answer"), "OK");
}

// The save dialog appends the default extension, proposes the last confirmed name again, and
// cancels on an empty line and when the lines run out, keeping the last confirmed name.
TEST_F(Automated, SaveDialogExtensionProposalAndCancel) {
    Answer(dir_ / "export\n" + dir_ / "second.log\n\n");
    plat::FileDialog dlg(plat::FileDialog::Kind::Save, "Save", kFilter, "txt");
    ASSERT_TRUE(dlg.Execute(nullptr));
    EXPECT_EQ(dlg.FileName(), dir_ / "export.txt");
    ASSERT_TRUE(dlg.Execute(nullptr));
    EXPECT_EQ(dlg.FileName(), dir_ / "second.log");
    EXPECT_FALSE(dlg.Execute(nullptr));  // empty line
    EXPECT_FALSE(dlg.Execute(nullptr));  // no line left
    EXPECT_EQ(dlg.FileName(), dir_ / "second.log");

    auto log = Log();
    ASSERT_EQ(log.size(), 4u);
    const std::vector<std::string> proposed = {"", dir_ / "export.txt", dir_ / "second.log",
                                               dir_ / "second.log"};
    const std::vector<std::string> answers = {dir_ / "export.txt", dir_ / "second.log", "", ""};
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(Str(log[i], "kind"), "save");
        EXPECT_EQ(Str(log[i], "caption"), "Save");
        EXPECT_EQ(Str(log[i], "text"), proposed[i]) << i;
        EXPECT_EQ(Str(log[i], "icon"), "");
        EXPECT_EQ(Buttons(log[i]), (std::vector<std::string>{"Save", "Cancel"}));
        EXPECT_EQ(Str(log[i], "default"), "");
        EXPECT_EQ(Str(log[i], "answer"), answers[i]) << i;
    }
}

// The open dialog accepts a name of a file that does not exist and logs kind "open".
TEST_F(Automated, OpenDialogLogsOpen) {
    Answer(dir_ / "missing\n");
    plat::FileDialog dlg(plat::FileDialog::Kind::Open, "Open", kFilter, "txt");
    ASSERT_TRUE(dlg.Execute(nullptr));
    EXPECT_EQ(dlg.FileName(), dir_ / "missing.txt");
    EXPECT_EQ(dlg.FilterIndex(), 1);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Str(log[0], "kind"), "open");
    EXPECT_EQ(Str(log[0], "caption"), "Open");
    EXPECT_EQ(Buttons(log[0]), (std::vector<std::string>{"Open", "Cancel"}));
}

TEST(WithDefaultExtension, AppendsOnlyToNamesWithoutOne) {
    struct Case {
        std::string path, ext, expected;
    };
    const std::vector<Case> cases = {{"/d/a", "txt", "/d/a.txt"},
                                     {"/d/a.log", "txt", "/d/a.log"},
                                     {"/d.x/a", "txt", "/d.x/a.txt"},
                                     {"/d/.hidden", "txt", "/d/.hidden.txt"},
                                     {"/d/a", ".txt", "/d/a.txt"},
                                     {"/d/a", "", "/d/a"},
                                     {"/d/", "txt", "/d/"},
                                     {"a", "txt", "a.txt"},
                                     {"/d/a.tar.gz", "txt", "/d/a.tar.gz"}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::WithDefaultExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
}

// While it lives, runs check on the first modal dialog shown. A dialog that check leaves open (a
// failed assertion) is closed, so a failing test never hangs.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> check) : check_(std::move(check)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    ~ModalDriver() { EXPECT_TRUE(handled_) << "no modal dialog appeared"; }

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        timer_.stop();
        handled_ = true;
        check_(w);
        if (w->isVisible()) w->close();
    }

    std::function<void(QWidget*)> check_;
    QTimer timer_;
    bool handled_ = false;
};

// Without automation the box is a real QMessageBox with the caption, the text with one line
// feed per line break, the icon and the default button; the person's choice is returned and
// logged.
TEST(RealDialogs, MessageBoxShowsAndReturnsChoice) {
    TempDir dir;
    ScopedEnv log("TELLWICK_DIALOG_LOG", dir / "log.jsonl");
    ModalDriver driver([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorum"));
        EXPECT_EQ(box->text(), QStringLiteral("Remove it?\n\nSure?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(plat::MessageBox(nullptr, "Remove it?\n\r\n\rSure?", "Quorum",
                               plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2),
              plat::IDOK);
    auto records = ReadDialogLog(dir / "log.jsonl");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Str(records[0], "answer"), "OK");
    EXPECT_EQ(Str(records[0], "default"), "Cancel");
}

// The real save dialog shows the class library's filter entries, proposes the last confirmed
// name and entry, appends the default extension to a typed name, and remembers the entry the
// person picked; a cancelled dialog changes nothing.
TEST(RealDialogs, FileDialogProposesLastNameAndFilter) {
    TempDir dir;
    plat::FileDialog dlg(plat::FileDialog::Kind::Save, "Save", kFilter, "txt");
    dlg.SetFileName(dir / "old.txt");
    dlg.SetFilterIndex(2);
    auto executeWith = [&dlg](std::function<void(QWidget*)> person) {
        ModalDriver driver(std::move(person));
        return dlg.Execute(nullptr);
    };
    ASSERT_TRUE(executeWith([&dir](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Save"));
        EXPECT_TRUE(fd->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(fd->nameFilters(),
                  (QStringList{"Textdateien (*.txt) (*.txt)", "Alle Dateien (*.*) (*)"}));
        EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("Alle Dateien (*.*)"));
        EXPECT_EQ(fd->directory().absolutePath(), QString::fromStdString(dir.path()));
        EXPECT_EQ(fd->selectedFiles(), QStringList{QString::fromStdString(dir / "old.txt")});
        auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), QStringLiteral("Alle Dateien (*.*)"));
        types->setCurrentIndex(0);
        fd->selectFile(QStringLiteral("typed"));
        static_cast<QDialog*>(fd)->accept();  // QFileDialog hides the slot
    }));
    EXPECT_EQ(dlg.FileName(), dir / "typed.txt");
    EXPECT_EQ(dlg.FilterIndex(), 1);

    EXPECT_FALSE(executeWith([&dir](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("Textdateien (*.txt)"));
        EXPECT_EQ(fd->selectedFiles(), QStringList{QString::fromStdString(dir / "typed.txt")});
        fd->reject();
    }));
    EXPECT_EQ(dlg.FileName(), dir / "typed.txt");
    EXPECT_EQ(dlg.FilterIndex(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // The real-dialog tests need a person's dialogs, not automated ones.
    unsetenv("TELLWICK_DIALOG_ANSWERS");
    unsetenv("TELLWICK_DIALOG_LOG");
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
