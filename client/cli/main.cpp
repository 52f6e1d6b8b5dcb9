// tellwick: the command-line client of the Tellwick viewer.
// Exit status: 0 delivered, 1 no viewer runs, 2 usage error, 3 any other failure (the viewer
// did not answer in time, its buffer cannot be opened, the send failed).

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "tellwick/tellwick.h"

namespace {

// The usage status; it is kept equal to the one in commands.cpp and to the footer.
constexpr int kExitUsage = 2;

// Every subcommand writes into this one struct while CLI11 parses, and Dispatch then reads the
// fields of the subcommand that was given. wParam and lParam stay strings so that SendRaw can
// accept hex and report its own usage error.
struct Options {
    double sendTimeout = 10;
    std::vector<std::string> texts;
    std::string path;
    double waitTimeout = 10;
    bool closeWait = false;
    std::string msg, wParam = "0", lParam = "0", text;
    bool textGiven = false;
    bool post = false;
};

void AddCommands(CLI::App& app, Options& o) {
    app.add_option("--send-timeout", o.sendTimeout,
                   "Seconds each message waits for the viewer to handle it (default 10; "
                   "negative: no limit)");
    app.add_subcommand("print",
                       "Print TEXT (words joined by blanks) as one message; without "
                       "TEXT, each line of standard input is one message")
        ->add_option("TEXT", o.texts, "The message text");
    // load, save and setlog share o.path. Only one subcommand runs, so they never clash.
    for (const char* name : {"load", "save", "setlog"}) {
        const char* what = std::string(name) == "load"   ? "Load the pane from PATH"
                           : std::string(name) == "save" ? "Save the pane to PATH"
                                                         : "Make PATH the viewer's log file";
        app.add_subcommand(name, what)
            ->add_option("PATH", o.path, "A file path; a relative one is taken from here")
            ->required();
    }
    app.add_subcommand("clear", "Empty the pane");
    app.add_subcommand("close", "Ask the viewer to close, as its close button does")
        ->add_flag("--wait", o.closeWait, "Then wait (up to --send-timeout) until it is gone");
    app.add_subcommand("wait", "Wait until a viewer runs")
        ->add_option("--timeout", o.waitTimeout, "Seconds to wait (default 10)");
    CLI::App* send = app.add_subcommand("send", "Send any window message to the viewer");
    send->add_option("MSG", o.msg,
                     "A number (decimal or 0x hex) or a name such as "
                     "WM_DEBUG_PRINT or WM_CLOSE")
        ->required();
    send->add_option("WPARAM", o.wParam, "The first parameter (default 0)");
    send->add_option("LPARAM", o.lParam, "The second parameter (default 0)");
    send->add_option("--text", o.text, "Text to write to the shared buffer first");
    send->add_flag("--post", o.post, "Queue the message without waiting for its handling");
    // Requires exactly one subcommand, which Dispatch relies on when it takes the first.
    app.require_subcommand(1);
    app.footer("Exit status: 0 delivered, 1 no viewer runs, 2 usage error, 3 other failure.");
}

// The timeout is set before any command runs, so every send uses it: 2.5 s becomes 2500 ms, and
// any negative value becomes -1 (no limit). close --wait reuses the same seconds as its wait
// limit.
int Dispatch(const CLI::App& app, const Options& o) {
    using namespace tellwick_cli;
    tellwick_set_timeout(o.sendTimeout < 0 ? -1 : static_cast<int>(o.sendTimeout * 1000));
    const std::string name = app.get_subcommands().front()->get_name();
    if (name == "print") return o.texts.empty() ? PrintStdin() : PrintWords(o.texts);
    if (name == "load") return Report(tellwick_load(Absolute(o.path).c_str()));
    if (name == "save") return Report(tellwick_save(Absolute(o.path).c_str()));
    if (name == "setlog") return Report(tellwick_setlog(Absolute(o.path).c_str()));
    if (name == "clear") return Report(tellwick_clear());
    if (name == "close") return Close(o.closeWait, o.sendTimeout);
    if (name == "wait") return WaitForViewer(o.waitTimeout);
    // Counting --text tells an explicit --text "" apart from no --text at all. With "", an empty
    // text is written to the buffer; without the option, null is passed and the buffer is left
    // untouched.
    return SendRaw(o.msg, o.wParam, o.lParam,
                   app.get_subcommand("send")->count("--text") > 0 ? &o.text : nullptr, o.post);
}

}  // namespace

// --help returns CLI11's own exit status after printing the help. Every other parse error prints
// its message and returns 2, which matches the footer.
int main(int argc, char** argv) {
    CLI::App app{"tellwick: print traces into the Tellwick viewer and control it."};
    Options options;
    AddCommands(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    return Dispatch(app, options);
}
