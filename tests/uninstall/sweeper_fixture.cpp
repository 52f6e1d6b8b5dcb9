/*
 * Helpers and a fixture for testing the uninstaller as a separate process. They build an
 * installation's files and registry values in temporary folders under a private prefix, run the
 * program with an answers file, and parse the JSON-lines dialog log it writes back into boxes.
 * Registry and file snapshots turn a whole state into text, so a test can compare the state before
 * and after a run. A Tools-menu entry is four numbered values under a version's Transfer key,
 * written and read together. Tests set the public value fields before calling Install(), because
 * the constructor only derives their defaults from the folders.
 */
#include "sweeper_fixture.h"

#include <unistd.h>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>

#include "InstallFiles.h"
#include "Product.h"
#include "RegStrings.h"

namespace fs = std::filesystem;
namespace ts = testing_support;

namespace sweeper_test {
namespace {

// The value names of a Tools-menu entry, in the same order as the fields of ToolsEntry, which
// ReadToolsEntry relies on; the entry's index is appended to each, e.g. "Path2".
const char* const kEntryValues[] = {"Title", "Path", "WorkingDir", "Params"};

// Writes a key's header line, then its values, then each subkey recursively, depth first. A key
// that cannot be opened adds nothing. An empty key stands for the root itself, so the paths of its
// subkeys get no leading backslash.
void DumpKey(plat::HKEY root, const std::string& key, std::ostringstream& out) {
    plat::HKEY h = nullptr;
    if (plat::RegOpenKeyEx(root, key, 0, plat::KEY_READ, &h) != plat::ERROR_SUCCESS) return;
    std::vector<plat::RegValue> values;
    std::vector<std::string> subKeys;
    plat::RegListValues(h, &values);
    plat::RegListSubKeys(h, &subKeys);
    // The handle is closed before recursing, so only one key is open at a time.
    plat::RegCloseKey(h);
    out << "[" << plat::RegRootName(root) << "\\" << key << "]\n";
    for (const plat::RegValue& v : values)
        out << v.name << "=" << v.type << ":" << std::string(v.data.begin(), v.data.end()) << "\n";
    for (const std::string& sub : subKeys) DumpKey(root, key.empty() ? sub : key + "\\" + sub, out);
}

}  // namespace

std::optional<std::string> ReadValue(plat::HKEY root, const std::string& key,
                                     const std::string& name) {
    plat::HKEY h = nullptr;
    if (plat::RegOpenKeyEx(root, key, 0, plat::KEY_QUERY_VALUE, &h) != plat::ERROR_SUCCESS)
        return std::nullopt;
    plat::DWORD size = 0;
    std::optional<std::string> result;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size. The text is cut at the first zero byte, so a stored terminator is dropped: "abc\0"
    // with size 4 gives "abc". An absent value gives nullopt even when the key opened.
    if (plat::RegQueryValueEx(h, name, nullptr, nullptr, &size) == plat::ERROR_SUCCESS) {
        std::string data(size, '\0');
        plat::RegQueryValueEx(h, name, nullptr, reinterpret_cast<std::uint8_t*>(data.data()),
                              &size);
        result = data.substr(0, data.find('\0'));
    }
    plat::RegCloseKey(h);
    return result;
}

std::vector<Box> ReadBoxes(const std::string& logPath) {
    std::vector<Box> boxes;
    std::istringstream lines(ts::ReadAll(logPath));
    // Each log line is one JSON object. A line that is not valid JSON parses to an empty object
    // and still yields a Box, with every field empty.
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        Box box{o["caption"].toString().toStdString(), o["text"].toString().toStdString(),
                o["icon"].toString().toStdString(),    o["default"].toString().toStdString(),
                o["answer"].toString().toStdString(),  {}};
        for (const QJsonValue& b : o["buttons"].toArray())
            box.buttons.push_back(b.toString().toStdString());
        boxes.push_back(box);
    }
    return boxes;
}

bool KeyExists(plat::HKEY root, const std::string& key) {
    plat::HKEY h = nullptr;
    if (plat::RegOpenKeyEx(root, key, 0, plat::KEY_QUERY_VALUE, &h) != plat::ERROR_SUCCESS)
        return false;
    plat::RegCloseKey(h);
    return true;
}

void WriteValue(plat::HKEY root, const std::string& key, const std::string& name,
                const std::string& text) {
    // A failed ASSERT here returns only from this helper, so the calling test goes on running.
    ASSERT_TRUE(WriteRootRegString(root, key, name, text)) << key << " " << name;
}

std::string RegistrySnapshot() {
    std::ostringstream out;
    DumpKey(plat::HKEY_LOCAL_MACHINE, "", out);
    DumpKey(plat::HKEY_CURRENT_USER, "", out);
    return out.str();
}

std::string FilesSnapshot(const std::string& folder) {
    std::ostringstream out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // Permissions are printed as a number so that a mode change alters the snapshot; only
        // regular files add their content.
        out << e.path().string() << " " << int(e.status().permissions());
        if (e.is_regular_file()) out << " " << ts::ReadAll(e.path().string());
        out << "\n";
    }
    return out.str();
}

std::string TransferKey(const std::string& version) {
    // For version "3.0" this is kDelphiKeyBase followed by "3.0\\Transfer".
    return std::string(product::kDelphiKeyBase) + version + "\\Transfer";
}

void WriteToolsEntry(const std::string& version, int index, const ToolsEntry& entry) {
    const std::string n = std::to_string(index);
    const std::string key = TransferKey(version);
    WriteValue(plat::HKEY_CURRENT_USER, key, "Title" + n, entry.title);
    WriteValue(plat::HKEY_CURRENT_USER, key, "Path" + n, entry.path);
    WriteValue(plat::HKEY_CURRENT_USER, key, "WorkingDir" + n, entry.workingDir);
    WriteValue(plat::HKEY_CURRENT_USER, key, "Params" + n, entry.params);
}

std::optional<ToolsEntry> ReadToolsEntry(const std::string& version, int index) {
    // Missing values read as "<absent>", so an entry with only some of its values can still be
    // compared whole.
    std::optional<std::string> values[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        values[i] = ReadValue(plat::HKEY_CURRENT_USER, TransferKey(version),
                              kEntryValues[i] + std::to_string(index));
        any = any || values[i].has_value();
    }
    if (!any) return std::nullopt;
    return ToolsEntry{values[0].value_or("<absent>"), values[1].value_or("<absent>"),
                      values[2].value_or("<absent>"), values[3].value_or("<absent>")};
}

SweeperFixture::SweeperFixture() {
    // Both folder strings end in '/', so file names are appended by plain concatenation.
    libraryFolder_ = files_ / "Delphi 3/Lib/";
    programFolder_ = files_ / "Program Files/Tellwick/";
    libraryValue = libraryFolder_;
    pathValue = programFolder_;
    logFileValue = programFolder_ + "DebugLog.txt";
}

void SweeperFixture::Install() {
    fs::create_directories(libraryFolder_);
    fs::create_directories(programFolder_);
    // A file outside the copy table, standing for Delphi's own files, which a removal must leave
    // in place.
    ts::WriteAll(libraryFolder_ + "Classes.dcu", "Delphi's own unit");
    for (const product::CopyEntry& entry : product::kCopyTable) {
        const std::string folder =
            entry.folder == product::TargetFolder::Library ? libraryFolder_ : programFolder_;
        ts::WriteAll(folder + std::string(entry.destination), std::string(entry.source));
    }
    const plat::HKEY lm = plat::HKEY_LOCAL_MACHINE;
    WriteValue(lm, product::kUninstallKey, "DisplayName", "Quorix Tellwick 1.02");
    WriteValue(lm, product::kUninstallKey, "UninstallString", programFolder_ + "Sweeper.exe");
    WriteValue(lm, product::kProductKey, "LibraryPath", libraryValue);
    WriteValue(lm, product::kProductKey, "Floating", "0");
    WriteValue(lm, product::kProductKey, "LogConnect", "1");
    // With writePath false the record has no "Path" value at all, rather than an empty one.
    if (writePath) WriteValue(lm, product::kProductKey, "Path", pathValue);
    WriteValue(lm, product::kProductKey, "LogFile", logFileValue);
    WriteValue(lm, product::kProductKey, "Width", "650");
    // Registering Delphi 3.0's RootDir makes 3.0 the only Delphi version installed.
    WriteValue(lm, std::string(product::kDelphiKeyBase) + "3.0", "RootDir", files_ / "Delphi 3");
}

std::vector<Box> SweeperFixture::RunSweeper(const std::vector<std::string>& answers,
                                            const std::string& cwd, const std::string& program) {
    // The counter gives each run its own files: the second run uses answers2.txt and
    // dialogs2.jsonl, so no run reads an earlier run's log.
    const std::string n = std::to_string(++runs_);
    const std::string answersPath = automation_ / ("answers" + n + ".txt");
    const std::string logPath = automation_ / ("dialogs" + n + ".jsonl");
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    ts::WriteAll(answersPath, text);

    // The working folder changes only when cwd is given, and is restored right after the run so
    // the test's later relative paths are unaffected.
    const std::string here = fs::current_path();
    if (!cwd.empty()) fs::current_path(cwd);
    ts::RunResult r = ts::Run({program.empty() ? ts::BinPath("Sweeper") : program},
                              {{"TELLWICK_PREFIX", prefix_.path()},
                               {"TELLWICK_DIALOG_ANSWERS", answersPath},
                               {"TELLWICK_DIALOG_LOG", logPath}});
    fs::current_path(here);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The run's failures are EXPECTs, so the exit code is kept and the log is still read even when
    // the run failed.
    exitCode_ = r.exitCode;
    return ReadBoxes(logPath);
}

std::string DoneText(const std::string& folder) {
    return "Tellwick has been successfully removed. Please manually remove the folder \"" + folder +
           "\".";
}

void ExpectOnlyConfirmation(const std::vector<Box>& boxes, const std::string& answer) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quorix Uninstall");
    EXPECT_EQ(boxes[0].text, kConfirmText);
    EXPECT_EQ(boxes[0].icon, "question");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(boxes[0].defaultAnswer, "Cancel");
    EXPECT_EQ(boxes[0].answer, answer);
}

void ExpectConfirmedAndDone(const std::vector<Box>& boxes, const std::string& folder) {
    ASSERT_EQ(boxes.size(), 2u);
    // The first box is wrapped in a vector of its own, because ExpectOnlyConfirmation asserts a
    // size of exactly one.
    std::vector<Box> first{boxes[0]};
    ExpectOnlyConfirmation(first, "OK");
    EXPECT_EQ(boxes[1].caption, "Quorix Uninstall");
    EXPECT_EQ(boxes[1].text, DoneText(folder));
    EXPECT_EQ(boxes[1].icon, "information");
    EXPECT_EQ(boxes[1].buttons, std::vector<std::string>{"OK"});
}

}  // namespace sweeper_test
