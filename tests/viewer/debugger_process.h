#pragma once
// Debugger as a process in a private prefix: a copy of the program in a temporary folder (so its
// default log file "DebugLog.txt" beside it is private too), started offscreen with the dialog
// automation files of the test, and driven through the window station and the shared buffer.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Product.h"
#include "platform/shared_memory.h"
#include "platform/window_station.h"
#include "test_support.h"

class DebuggerProcess : public ::testing::Test {
protected:
    DebuggerProcess() {
        std::filesystem::copy_file(testing_support::BinPath("Debugger"), program);
        testing_support::WriteAll(answers, "");
    }
    ~DebuggerProcess() override {
        if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
    }

    // Starts the viewer and waits until its start-up is over (its window answers a message);
    // false when that did not happen within 20 seconds.
    bool Start() {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("TELLWICK_DIALOG_ANSWERS", answers.c_str(), 1);
            setenv("TELLWICK_DIALOG_LOG", dialogs.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 2000; ++i) {
            // The window is found from the caption change on, before the buffer exists; a
            // message is handled only once the event loop runs.
            if (plat::WindowId w = Window();
                w && plat::SendMessage(w, 0, 0, 0, 20000).status == plat::SendStatus::Ok)
                return true;
            if (Exited(0)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static plat::WindowId Window() {
        auto w = plat::FindWindow(product::kViewerClass, product::kViewerCaption);
        return w ? *w : plat::WindowId{};
    }

    // Writes text from offset 1 with its zero byte (unless noZero) and byte 0 = first, then
    // sends msg and waits for the handler. Returns the outcome.
    static plat::SendOutcome Send(std::uint32_t msg, const std::string& text = "", char first = 0,
                                  bool noZero = false) {
        plat::HANDLE h = plat::OpenFileMapping(product::kMappingName);
        EXPECT_NE(h, nullptr);
        auto* view = static_cast<char*>(plat::MapViewOfFile(h));
        if (view) {
            view[0] = first;
            std::memcpy(view + 1, text.data(), text.size());
            if (!noZero) view[1 + text.size()] = 0;
        }
        plat::SendOutcome out = plat::SendMessage(Window(), msg, 7, -3, 20000);
        if (view) plat::UnmapViewOfFile(view);
        if (h) plat::CloseHandle(h);
        return out;
    }
    static void Print(const std::string& text) {
        EXPECT_EQ(Send(product::WM_DEBUG_PRINT, text).status, plat::SendStatus::Ok);
    }

    // True when the process ended within timeoutMs; its exit code in *code.
    bool Exited(int timeoutMs, int* code = nullptr) {
        if (pid_ <= 0) return true;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (code) *code = exitCode_;
        return true;
    }

    // A close request (WM_CLOSE); true when the viewer then ended with code 0.
    bool Close() {
        plat::SendMessage(Window(), plat::WM_CLOSE, 0, 0, 20000);
        int code = -1;
        return Exited(20000, &code) && code == 0;
    }

    std::string Log() const { return testing_support::ReadAll(log); }
    std::string Dialogs() const { return testing_support::ReadAll(dialogs); }

    testing_support::ScopedPrefix prefix;
    testing_support::TempDir dir;
    const std::string program = dir / "Debugger";
    const std::string log = dir / "DebugLog.txt";
    const std::string answers = dir / "answers.txt";
    const std::string dialogs = dir / "dialogs.jsonl";
    pid_t pid_ = -1;
    int exitCode_ = -1;
};
