// The licence window and the Setup window up to the installation run: licence answers, the
// Delphi version, the proposed folders, the pages, Abort, the folder fields and the readme.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "License.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

// Each entry of Messages() is compared with one of these texts followed by "|OK", so the text must
// match character for character, including its \n\r line-break pairs. This one is expected when
// InstallDelphi created no root and no earlier library folder is recorded.
constexpr const char* kNotInstalled =
    "Delphi is not properly installed.\n\r\n\rDelphi must be installed on your computer before "
    "you run this setup. Please (re-)install Delphi an try again.";
// Expected once when InstallDelphi created a root without its library folder; setup still goes on
// in that case.
constexpr const char* kLibraryNotFound =
    "Library not found.\n\r\n\rThe Delhpi library files are not in the standard directory. "
    "Express Setup will not work. You must manually specify the path of the Delphi library "
    "files.";
// Expected after pbAbort is pressed, on the start page and on the folder page alike.
constexpr const char* kAbortText =
    "Tellwick may be not properly installed.\n\r\n\rSome Tellwick files may be missing or not up "
    "to date. Please reinstall Tellwick to finish setup.";

using SetupWindow = SetupFixture;

// Converts to std::string so EXPECT_EQ can compare it directly with paths built by concatenating
// std::string values.
std::string Field(const QLineEdit* field) {
    return field->text().toStdString();
}

// Nothing of the installation record and no program folder exist.
void ExpectNothingWritten(const std::string& programFiles) {
    EXPECT_FALSE(SetupFixture::HasKey(plat::HKEY_LOCAL_MACHINE, product::kProductKey));
    EXPECT_FALSE(SetupFixture::HasKey(plat::HKEY_LOCAL_MACHINE, product::kUninstallKey));
    // The whole user-side branch is checked, so a Tools menu entry, which lives below it under the
    // Transfer key, would also fail this check.
    EXPECT_FALSE(SetupFixture::HasKey(plat::HKEY_CURRENT_USER, "SOFTWARE\\Borland"));
    EXPECT_FALSE(std::filesystem::exists(programFiles + "/Tellwick"));
}

// The licence form takes the queued answer, so the log must hold exactly one entry, the licence
// form itself: no message box or later step was reached.
TEST_F(SetupWindow, DisagreeingEndsSetupWithoutWritingAnything) {
    InstallDelphi("3.0");
    Answers({"I Don't Agree"});
    auto form = Start();
    EXPECT_TRUE(form->Ended());
    ExpectNothingWritten(plat::DefaultProgramFilesDir());
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["kind"].toString(), "form");
    EXPECT_EQ(log[0]["caption"].toString(), "Tellwick License Agreement");
    EXPECT_EQ(log[0]["answer"].toString(), "I Don't Agree");
    // The licence shown is the distribution's file, not the built-in agreement.
    EXPECT_TRUE(log[0]["text"].toString().contains("Test licence for the tests."));
}

TEST_F(SetupWindow, EscapeInTheLicenceWindowAnswersDontAgree) {
    // Built directly, without Start, so only the licence form is involved; the same object takes
    // the Escape key and then the click, which shows that a later click replaces the earlier
    // result.
    setup::TfrmLicense license(SetupDir(), nullptr);
    QTest::keyClick(&license, Qt::Key_Escape);
    EXPECT_EQ(license.result(), setup::TfrmLicense::kDontAgree);
    QTest::mouseClick(license.Button1, Qt::LeftButton);
    EXPECT_EQ(license.result(), setup::TfrmLicense::kAgree);
    EXPECT_TRUE(license.Button1->isDefault());
}

// For each broken licence file, the queued "OK" answers one error box whose text starts with the
// open error and the file's path, and the editor keeps the built-in agreement, whose first
// character is bold.
TEST_F(SetupWindow, UnloadableLicenceFileIsReportedAndTheBuiltInAgreementStays) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* errorStart;
    };
    const Case cases[] = {
        {"missing", nullptr, "Cannot open file "},
        {"not rich text", "plain words", "Cannot open file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing first means the missing case really has no file, not even one left by the
        // fixture or the previous case; the other case then writes plain text that is not rich
        // text.
        std::filesystem::remove(DistFile("License.rtf"));
        if (c.content) WriteAll(DistFile("License.rtf"), c.content);
        const auto before = Log().size();
        Answers({"OK"});
        setup::TfrmLicense license(SetupDir(), nullptr);
        const auto log = Log();
        ASSERT_EQ(log.size(), before + 1);
        const QJsonObject& box = log.back();
        EXPECT_EQ(box["caption"].toString(), "Tellwick Setup");
        EXPECT_EQ(box["icon"].toString(), "error");
        EXPECT_TRUE(box["text"].toString().startsWith(
            QString::fromStdString(c.errorStart + DistFile("License.rtf"))))
            << box["text"].toString().toStdString();
        const QString shown = license.efLicense->toPlainText();
        EXPECT_TRUE(shown.startsWith("Tellwick License Agreement")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Quorix Tellwick 1.02"));
        EXPECT_TRUE(shown.contains("1. What you may do"));
        QTextCursor cursor(license.efLicense->document());
        // QTextCursor::charFormat reports the format of the character before the cursor, so one
        // step forward is needed to read the first character's format.
        cursor.movePosition(QTextCursor::NextCharacter);
        EXPECT_TRUE(cursor.charFormat().font().bold());
    }
}

// Both roots exist and InstallDelphi("2.0") runs first; the form picks 2.0, proposes that root's
// Lib folder and the default program folder, and shows no message.
TEST_F(SetupWindow, OldestInstalledDelphiWins) {
    const std::string root2 = InstallDelphi("2.0");
    InstallDelphi("3.0");
    auto form = Start();
    ASSERT_FALSE(form->Ended());
    EXPECT_EQ(form->DelphiVersion, "2.0");
    EXPECT_EQ(form->tfDetected->text().toStdString(),
              "Installation of Delphi 2.0 detected on your machine.");
    EXPECT_EQ(Field(form->efLibraryDestDir), root2 + "/Lib/");
    EXPECT_EQ(Field(form->efTellwickDestDir), plat::DefaultProgramFilesDir() + "/Tellwick/");
    EXPECT_EQ(form->pbInstall->text(), "&Install Tellwick");
    EXPECT_TRUE(form->cbExpress->isChecked());
    EXPECT_TRUE(Messages().empty());
}

// With no root at all, DelphiVersion still reads "5.0" and the run ends after one message; the
// second run differs only by a recorded LibraryPath whose folder holds the unit file, so it goes
// on and proposes that folder as stored.
TEST_F(SetupWindow, WithoutAnyDelphiRootSetupEndsUnlessAnEarlierLibraryFolderRemains) {
    auto form = Start();
    EXPECT_EQ(form->DelphiVersion, "5.0");
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kNotInstalled) + "|OK"});
    ExpectNothingWritten(plat::DefaultProgramFilesDir());

    // An earlier installation's library folder that still holds the client unit needs no root.
    const std::string earlier = Scratch("earlier-lib/");
    std::filesystem::create_directories(earlier);
    WriteAll(earlier + "Tellwick.dcu", "unit");
    WriteRegString(product::kProductKey, "LibraryPath", earlier);
    auto second = Start();
    EXPECT_FALSE(second->Ended());
    EXPECT_EQ(second->DelphiVersion, "5.0");
    EXPECT_EQ(Field(second->efLibraryDestDir), earlier);
    // Messages accumulate across both Start calls, so a size of one means the second run added
    // none.
    EXPECT_EQ(Messages().size(), 1u);  // only the first run's
}

// The recorded LibraryPath and Path exist but are empty on the first run, so the proposals fall
// back to the root's Lib folder and the default program folder; once the unit file and the viewer
// program are present, the recorded values are proposed unchanged.
TEST_F(SetupWindow, EarlierFoldersAreProposedOnlyWhileTheyHoldTheirFiles) {
    const std::string root = InstallDelphi("3.0");
    const std::string lib = Scratch("old-lib/"), prog = Scratch("old-prog/");
    std::filesystem::create_directories(lib);
    std::filesystem::create_directories(prog);
    WriteRegString(product::kProductKey, "LibraryPath", lib);
    WriteRegString(product::kProductKey, "Path", prog);
    auto without = Start();
    EXPECT_EQ(Field(without->efLibraryDestDir), root + "/Lib/");
    EXPECT_EQ(Field(without->efTellwickDestDir), plat::DefaultProgramFilesDir() + "/Tellwick/");

    WriteAll(lib + "Tellwick.dcu", "unit");
    WriteAll(prog + "Debugger.exe", "viewer");
    auto with = Start();
    EXPECT_EQ(Field(with->efLibraryDestDir), lib);
    EXPECT_EQ(Field(with->efTellwickDestDir), prog);
}

TEST_F(SetupWindow, RootWithoutLibraryProposesTheSystemDriveAndDisablesExpressSetup) {
    // withLibrary=false creates the root without Lib, which makes setup show kLibraryNotFound,
    // propose the system drive's top folder and lock express setup off.
    InstallDelphi("4.0", /*withLibrary=*/false);
    auto form = Start();
    ASSERT_FALSE(form->Ended());
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kLibraryNotFound) + "|OK"});
    EXPECT_EQ(Field(form->efLibraryDestDir), plat::SystemDrive() + "/");
    EXPECT_FALSE(form->cbExpress->isChecked());
    EXPECT_FALSE(form->cbExpress->isEnabled());
    // The first press shows the folder page instead of installing.
    QTest::mouseClick(form->pbInstall, Qt::LeftButton);
    EXPECT_FALSE(form->Ended());
    EXPECT_TRUE(form->plDestDir->isVisibleTo(form.get()));
    EXPECT_FALSE(form->plStart->isVisibleTo(form.get()));
    EXPECT_EQ(form->pbInstall->text(), "Cont&inue");
    // With the uninstall key still missing, the press can only have changed pages; nothing was
    // installed.
    EXPECT_FALSE(HasKey(plat::HKEY_LOCAL_MACHINE, product::kUninstallKey));
    // The folder page sits at a fixed place, and the status panel takes exactly the start panel's
    // place.
    EXPECT_EQ(form->plDestDir->geometry(), QRect(7, 5, 332, 135));
    EXPECT_EQ(form->plStatus->geometry(), form->plStart->geometry());
}

TEST_F(SetupWindow, AbortShowsItsMessageOnEitherPageAndWritesNothing) {
    InstallDelphi("3.0");
    // Each pass starts a new form; on the folder-page pass, clearing cbExpress makes the first
    // pbInstall press show plDestDir instead of installing.
    for (bool onFolderPage : {false, true}) {
        SCOPED_TRACE(onFolderPage ? "folder page" : "start page");
        auto form = Start();
        if (onFolderPage) {
            form->cbExpress->setChecked(false);
            QTest::mouseClick(form->pbInstall, Qt::LeftButton);
            ASSERT_TRUE(form->plDestDir->isVisibleTo(form.get()));
        }
        // Counted per pass because the message from the earlier pass stays in the list.
        const auto before = Messages().size();
        QTest::mouseClick(form->pbAbort, Qt::LeftButton);
        EXPECT_TRUE(form->Ended());
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_EQ(Messages().back(), std::string(kAbortText) + "|OK");
    }
    ExpectNothingWritten(plat::DefaultProgramFilesDir());
}

TEST_F(SetupWindow, LeavingAFolderFieldEndsItWithASlash) {
    InstallDelphi("3.0");
    auto form = Start();
    // A missing trailing slash is added, an existing one stays single, an empty field becomes "/",
    // and spaces stay as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Tools", "/opt/Tools/"},
        {"/opt/Tools/", "/opt/Tools/"},
        {"", "/"},
        {"/opt/My Tools", "/opt/My Tools/"},
    };
    for (QLineEdit* field : {form->efLibraryDestDir, form->efTellwickDestDir}) {
        for (const auto& [typed, expected] : cases) {
            field->setText(typed);
            // One exit handler serves both fields and takes the field to fix as its argument, so
            // it is called here for each field in turn.
            form->efLibraryDestDirExit(field);
            EXPECT_EQ(Field(field), expected) << typed;
        }
    }
}

// Moving focus from the library field to the program field must trigger the exit handler, so the
// slash appears without a direct call.
TEST_F(SetupWindow, FocusLeavingAFieldRunsTheExitHandler) {
    InstallDelphi("3.0");
    auto form = StartOnFolderPage();
    ASSERT_FALSE(HasFailure());
    form->efLibraryDestDir->setFocus();
    form->efLibraryDestDir->setText("/opt/lib");
    form->efTellwickDestDir->setFocus();
    EXPECT_EQ(Field(form->efLibraryDestDir), "/opt/lib/");
    form->hide();
}

TEST_F(SetupWindow, ReadmeButtonStartsNotepadOnTheDistributionsReadme) {
    InstallDelphi("3.0");
    auto form = Start();
    // Button1 on the setup form is the readme button: the viewer is started on the distribution's
    // Readme.txt, and the form stays open.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(NotepadArgument(), DistFile("Readme.txt"));
    EXPECT_FALSE(form->Ended());
}

TEST_F(SetupWindow, CountThatIsNoWholeNumberStillFillsBothFields) {
    const std::string root = InstallDelphi("3.0");
    // A Count that ParseTransferCount rejects leaves TransferCount empty, but it must not keep the
    // folder fields from getting their usual proposals.
    WriteUserRegString("SOFTWARE\\Borland\\Delphi\\3.0\\Transfer", "Count", "three");
    auto form = Start();
    EXPECT_FALSE(form->Ended());
    EXPECT_FALSE(form->TransferCount.has_value());
    EXPECT_EQ(Field(form->efLibraryDestDir), root + "/Lib/");
    EXPECT_EQ(Field(form->efTellwickDestDir), plat::DefaultProgramFilesDir() + "/Tellwick/");
}

}  // namespace
}  // namespace setup_test
