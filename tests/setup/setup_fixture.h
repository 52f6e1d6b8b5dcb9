#pragma once
// A private machine for Setup: a prefix, a distribution folder with a file of its own content
// for every source of the copy table, a stand-in notepad that records its argument, and the
// automation channel's answer and log files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "InstallFiles.h"
#include "Product.h"
#include "RegStrings.h"
#include "TellwickSetup.h"
#include "platform/files.h"
#include "platform/prefix.h"
#include "platform/registry.h"
#include "test_support.h"

namespace setup_test {

using namespace testing_support;

inline constexpr const char* kTestLicense = "{\\rtf1\\ansi {\\b Test licence} for the tests.\\par}";

class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitPrefix());
        for (const product::CopyEntry& e : product::kCopyTable) {
            WriteAll(DistFile(std::string(e.source)), "content of " + std::string(e.source));
            WriteAll(DistFile(std::string(e.sourceFor20)),
                     "content of " + std::string(e.sourceFor20));
        }
        WriteAll(DistFile("License.rtf"), kTestLicense);
        // A notepad that records the argument it was started with.
        const std::string notepad = plat::WindowsDir() + "/notepad.exe";
        std::filesystem::remove(notepad);
        WriteAll(notepad, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker_ + "'\n");
        std::filesystem::permissions(notepad, std::filesystem::perms::owner_all);
        Answers({});
    }

    std::string DistFile(const std::string& name) const { return dist_.path() + "/" + name; }
    std::string SetupDir() const { return dist_.path() + "/"; }
    std::string Scratch(const std::string& name) const { return scratch_ / name; }

    // The lines that boxes and forms take as answers, from the next one on.
    void Answers(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        const std::string path = Scratch("answers" + std::to_string(++answerFiles_) + ".txt");
        WriteAll(path, text);
        answersEnv_.reset();  // restores the variable before it is set anew
        answersEnv_ = std::make_unique<ScopedEnv>("TELLWICK_DIALOG_ANSWERS", path);
    }

    // Every box and form logged so far.
    std::vector<QJsonObject> Log() const {
        std::vector<QJsonObject> records;
        const QString text = QString::fromStdString(ReadAll(logPath_));
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            records.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
        return records;
    }
    // The kinds and texts of the message boxes logged, in order ("caption|text|answer").
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const QJsonObject& r : Log())
            if (r["kind"].toString() == "message")
                out.push_back((r["text"].toString() + "|" + r["answer"].toString()).toStdString());
        return out;
    }

    // A Delphi installation: RootDir in the registry and, if withLibrary, its Lib/Classes.dcu.
    std::string InstallDelphi(const std::string& version, bool withLibrary = true) {
        const std::string root = Scratch("Delphi" + version);
        std::filesystem::create_directories(root + "/Lib");
        if (withLibrary) WriteAll(root + "/Lib/Classes.dcu", "classes");
        WriteRegString(std::string(product::kDelphiKeyBase) + version, "RootDir", root);
        return root;
    }

    std::unique_ptr<setup::TfrmSetup> Start() {
        return std::make_unique<setup::TfrmSetup>(SetupDir());
    }

    // Setup with Express Setup off, moved on to its folder page and shown as the active window,
    // so that focus changes in its fields behave as for a person.
    std::unique_ptr<setup::TfrmSetup> StartOnFolderPage() {
        auto form = Start();
        form->cbExpress->setChecked(false);
        QTest::mouseClick(form->pbInstall, Qt::LeftButton);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // The argument notepad was started with, waiting for it up to a few seconds; "" if never.
    std::string NotepadArgument(int waitMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!std::filesystem::exists(marker_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it finish writing
        return ReadAll(marker_);
    }

public:
    static bool HasValue(plat::HKEY root, const std::string& key, const std::string& name) {
        plat::HKEY k = nullptr;
        if (plat::RegOpenKeyEx(root, key, 0, plat::KEY_QUERY_VALUE, &k) != plat::ERROR_SUCCESS)
            return false;
        const bool has =
            plat::RegQueryValueEx(k, name, nullptr, nullptr, nullptr) == plat::ERROR_SUCCESS;
        plat::RegCloseKey(k);
        return has;
    }
    static bool HasKey(plat::HKEY root, const std::string& key) {
        plat::HKEY k = nullptr;
        if (plat::RegOpenKeyEx(root, key, 0, plat::KEY_QUERY_VALUE, &k) != plat::ERROR_SUCCESS)
            return false;
        plat::RegCloseKey(k);
        return true;
    }
    static std::string Product(const std::string& name) {
        return ReadRegString(product::kProductKey, name, "");
    }

protected:
    ScopedPrefix prefix_;
    TempDir dist_;
    TempDir scratch_;
    std::string marker_ = scratch_ / "notepad-started";
    std::string logPath_ = scratch_ / "dialogs.jsonl";
    ScopedEnv logEnv_{"TELLWICK_DIALOG_LOG", logPath_};
    std::unique_ptr<ScopedEnv> answersEnv_;
    int answerFiles_ = 0;
};

}  // namespace setup_test
