#pragma once
// frmDebug in-process, in a private prefix, with its log file in a temporary folder (named by
// "LogFile") and the dialog automation files of the test.

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "Debug.h"
#include "MessagePane.h"
#include "Product.h"
#include "RegStrings.h"
#include "SharedBuffer.h"
#include "test_support.h"

class FormTest : public ::testing::Test {
protected:
    FormTest() {
        if (!SharedBufferList) SharedBufferList = new TSharedBufferList;
        testing_support::WriteAll(log, "");
        testing_support::WriteAll(answersFile, "");
        WriteRegString(product::kProductKey, "LogFile", log);
    }
    ~FormTest() override {
        form.reset();
        // Buffers left recorded by a form that was not closed.
        while (SharedBufferList->Count() > 0) FreeSharedBuffer("MSG_PARAM");
    }

    // Creates and shows the window; answers are the dialogs' answers, one a line.
    TfrmDebug& Open(const std::string& answers = "") {
        testing_support::WriteAll(answersFile, answers);
        form = std::make_unique<TfrmDebug>();
        form->show();
        return *form;
    }

    // Writes text into the shared buffer and hands msg to the window as the station would.
    std::int64_t Deliver(std::uint32_t msg, const std::string& text = "") {
        plat::HANDLE h = plat::OpenFileMapping(product::kMappingName);
        auto* view = static_cast<char*>(plat::MapViewOfFile(h));
        EXPECT_NE(view, nullptr);
        if (view) {
            std::memcpy(view + 1, text.data(), text.size());
            view[1 + text.size()] = 0;
            plat::UnmapViewOfFile(view);
        }
        if (h) plat::CloseHandle(h);
        return form->WndProc(msg, 0, 0).value_or(-1);
    }

    std::string Pane() const { return form->PaneText(); }
    QString Shown() const {
        form->Pane().Flush();
        return form->Messages->toPlainText();
    }
    std::string Dialogs() const { return testing_support::ReadAll(dialogLog); }

    testing_support::ScopedPrefix prefix;
    testing_support::TempDir dir;
    const std::string log = dir / "log.txt";
    const std::string answersFile = dir / "answers.txt";
    const std::string dialogLog = dir / "dialogs.jsonl";
    testing_support::ScopedEnv answersEnv{"TELLWICK_DIALOG_ANSWERS", answersFile};
    testing_support::ScopedEnv logEnv{"TELLWICK_DIALOG_LOG", dialogLog};
    std::unique_ptr<TfrmDebug> form;
};
