#pragma once
// A private prefix with an installation as Setup leaves it, and Sweeper run as a process in it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "test_support.h"

namespace sweeper_test {

inline constexpr const char* kViewerTitle = "Quorix Tellwick";

// One box as the automation channel logged it.
struct Box {
    std::string caption, text, icon, defaultAnswer, answer;
    std::vector<std::string> buttons;
};

// One Tools-menu entry: its four values.
struct ToolsEntry {
    std::string title, path, workingDir, params;
    bool operator==(const ToolsEntry&) const = default;
};

// The whole value of a registry value, or nullopt when it (or its key) is absent.
std::optional<std::string> ReadValue(plat::HKEY root, const std::string& key,
                                     const std::string& name);
// The boxes logged in a TELLWICK_DIALOG_LOG file.
std::vector<Box> ReadBoxes(const std::string& logPath);
bool KeyExists(plat::HKEY root, const std::string& key);
void WriteValue(plat::HKEY root, const std::string& key, const std::string& name,
                const std::string& text);
// Every key and value of both roots, and every file below a folder with its mode and content,
// as one text: equal texts mean nothing changed.
std::string RegistrySnapshot();
std::string FilesSnapshot(const std::string& folder);

std::string TransferKey(const std::string& version);
void WriteToolsEntry(const std::string& version, int index, const ToolsEntry& entry);
// nullopt when none of the entry's four values exists.
std::optional<ToolsEntry> ReadToolsEntry(const std::string& version, int index);

class SweeperFixture : public ::testing::Test {
protected:
    // The installation's registry values; tests change them before Install().
    std::string libraryValue, pathValue, logFileValue;
    bool writePath = true;

    SweeperFixture();

    // Folders (ending in '/') and files as Setup installs them, the installation record, and
    // Delphi 3.0 as the only Delphi.
    void Install();
    // Runs Sweeper (the built one unless program is given) with these answers, from folder cwd
    // when given; returns its boxes.
    std::vector<Box> RunSweeper(const std::vector<std::string>& answers,
                                const std::string& cwd = "", const std::string& program = "");

    testing_support::ScopedPrefix prefix_;
    testing_support::TempDir files_;
    testing_support::TempDir automation_;  // answer and log files, apart from the folders
    std::string libraryFolder_, programFolder_;
    int exitCode_ = -1;
    int runs_ = 0;
};

// The boxes' texts, as Sweeper shows them.
inline constexpr const char* kConfirmText =
    "This will completely remove Tellwick from your system. Are you sure you want to continue?";
inline constexpr const char* kAlreadyText =
    "Tellwick already uninstalled. This folder can be deleted";
std::string DoneText(const std::string& folder);

// Checks that boxes hold exactly the confirmation, answered as given.
void ExpectOnlyConfirmation(const std::vector<Box>& boxes, const std::string& answer);
// Checks that boxes hold the confirmation answered OK, then the done box naming folder.
void ExpectConfirmedAndDone(const std::vector<Box>& boxes, const std::string& folder);

}  // namespace sweeper_test
