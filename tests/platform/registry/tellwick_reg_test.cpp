// tellwick-reg as a user and a script run it, in a private prefix.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

using testing_support::BinPath;
using testing_support::ReadAll;
using testing_support::RunResult;

namespace {

// Fixture giving each test its own prefix_ and a way to run the tellwick-reg binary against it, so
// registry changes made by one test are not seen by another.
class TellwickReg : public ::testing::Test {
protected:
    // args is taken by value, so inserting the binary path as the first element leaves the
    // caller's list alone; the result is returned unchecked for the tests that expect failure.
    RunResult Reg(std::vector<std::string> args) {
        args.insert(args.begin(), BinPath("tellwick-reg"));
        return testing_support::Run(args, {{"TELLWICK_PREFIX", prefix_.path()}});
    }
    // Runs and expects success with nothing on standard error.
    std::string Ok(std::vector<std::string> args) {
        RunResult r = Reg(args);
        // Streaming r.err into the failure message shows what the tool complained about when the
        // exit code is wrong.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }
    testing_support::ScopedPrefix prefix_;
};

// Counts newline characters, not text lines: "a\nb" gives 1 and "a\n" gives 1, so a single error
// line ending in a newline counts as 1.
size_t Lines(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// add, query, export and delete do what they say, in the formats scripts read.
TEST_F(TellwickReg, AddQueryExportDelete) {
    // HKLM is the short root name; query and export output spell it out as HKEY_LOCAL_MACHINE.
    const std::string key = "HKLM\\SOFTWARE\\Test";
    // The data holds quotes and a backslash, so query can be shown to print it raw while export
    // escapes it; add itself prints nothing.
    EXPECT_EQ(Ok({"add", key, "Name", "hello \"world\" C:\\x"}), "");
    // 4294967295 is the largest 32-bit unsigned value, exported as dword:ffffffff.
    Ok({"add", key, "Count", "4294967295", "--type", "dword"});
    // A 0x prefix is read as hex: 0x1F is stored as 31, queried in decimal and exported as
    // 0000001f.
    Ok({"add", key, "Hex", "0x1F", "--type", "dword"});
    // Bytes may be separated by commas or spaces; query joins them with no separator, giving
    // 00ff10.
    Ok({"add", key, "Blob", "00,ff 10", "--type", "binary"});
    // An empty value name sets the key's unnamed value, which export writes as @=.
    Ok({"add", key + "\\Sub", "", "unnamed"});

    EXPECT_EQ(Ok({"query", key, "Name"}), "hello \"world\" C:\\x\n");
    // Both the key path and the value name match without regard to case.
    EXPECT_EQ(Ok({"query", "hklm\\software\\TEST", "count"}), "4294967295\n");
    EXPECT_EQ(Ok({"query", key, "Hex"}), "31\n");
    EXPECT_EQ(Ok({"query", key, "Blob"}), "00ff10\n");
    // A key listing gives one tab-separated name, type and data line per value, in the order they
    // were added here, followed by each subkey's full path.
    EXPECT_EQ(Ok({"query", key}),
              "Name\tREG_SZ\thello \"world\" C:\\x\n"
              "Count\tREG_DWORD\t4294967295\n"
              "Hex\tREG_DWORD\t31\n"
              "Blob\tREG_BINARY\t00ff10\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Sub\n");
    // Each key becomes a bracketed section ended by a blank line, with the subkey's section after
    // its parent's; strings escape quote and backslash, dwords use eight hex digits and binary
    // uses comma-separated bytes.
    EXPECT_EQ(Ok({"export", key}),
              "REGEDIT4\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
              "\"Name\"=\"hello \\\"world\\\" C:\\\\x\"\n"
              "\"Count\"=dword:ffffffff\n"
              "\"Hex\"=dword:0000001f\n"
              "\"Blob\"=hex:00,ff,10\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Sub]\n"
              "@=\"unnamed\"\n\n");

    // A replaced value takes the new type.
    Ok({"add", key, "Name", "7", "--type", "dword"});
    // The old string value was replaced: the data comes back as a decimal dword.
    EXPECT_EQ(Ok({"query", key, "Name"}), "7\n");

    // The value name in delete is also matched without regard to case.
    Ok({"delete", key, "NAME"});
    // A missing value is an exit code of 1 with the reason on standard error only.
    RunResult gone = Reg({"query", key, "Name"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.out, "");
    EXPECT_NE(gone.err.find("does not exist"), std::string::npos) << gone.err;

    // Without a value name, delete removes the whole key.
    Ok({"delete", key});  // the key and its subkey
    RunResult keyGone = Reg({"query", key + "\\Sub"});
    EXPECT_EQ(keyGone.exitCode, 1);
    // Deleting Test leaves its parent and the other contents of a fresh prefix, including the
    // Microsoft entry.
    EXPECT_NE(Ok({"query", "HKLM\\SOFTWARE"}).find("Microsoft"), std::string::npos);
}

// Long binary data is wrapped as regedit wraps it, and the export of everything covers both
// root keys, the fresh machine's "ProgramFilesDir" included.
TEST_F(TellwickReg, ExportWrapsAndCoversBothRoots) {
    // 120 hex digits make 60 bytes of 0xaa, too many to fit on one 80-column line.
    Ok({"add", "HKCU\\Bin", "Long", std::string(120, 'a'), "--type", "binary"});
    std::string text = Ok({"export"});
    // rfind at position 0 tests for a prefix: the export begins with the header and the HKLM root
    // section.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"ProgramFilesDir\"=\"" + prefix_.path() + "/drive_c/Program Files\""),
              std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Bin]\n\"Long\"=hex:aa,aa,"), std::string::npos);
    // Value lines start with a quote and continuation lines with two spaces; each of these must
    // stay within 80 columns.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        if (text.compare(start, 1, "\"") == 0 || text.compare(start, 2, "  ") == 0) {
            EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        }
    }
    // Joined again, the wrapped lines give back all 60 bytes.
    size_t from = text.find("\"Long\"=hex:"), to = text.find("\n\n", from);
    std::string joined = text.substr(from, to - from);
    // Each wrap is five characters (comma, backslash, newline, two spaces), and replacing it with
    // a comma rebuilds the unwrapped list.
    for (size_t at; (at = joined.find(",\\\n  ")) != std::string::npos;) joined.replace(at, 5, ",");
    std::string expected = "\"Long\"=hex:aa";
    for (int i = 1; i < 60; ++i) expected += ",aa";
    EXPECT_EQ(joined, expected);
}

// On a fresh prefix a query says plainly that nothing is there.
TEST_F(TellwickReg, FreshPrefixHasNothing) {
    RunResult r = Reg({"query", "HKLM\\SOFTWARE\\Test", "Name"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The message names the key by its full root name, even though the command used HKLM.
    EXPECT_EQ(r.err, "tellwick-reg: key HKEY_LOCAL_MACHINE\\SOFTWARE\\Test does not exist\n");
}

// exitCode is 2 for a malformed command line or malformed data, and 1 for a well-formed request
// that names something that does not exist.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* says;  // a piece of the one line on standard error
};

// Bad input gets one clear line on standard error, a non-zero exit, and changes nothing.
TEST_F(TellwickReg, BadInputChangesNothing) {
    // A stored value gives the before-and-after export something of the test's own to compare
    // besides the fresh contents.
    Ok({"add", "HKCU\\Keep", "Value", "kept"});
    const std::string before = Ok({"export"});
    const BadInput cases[] = {
        {"no command", {}, 2, "subcommand is required"},
        {"unknown command", {"frob"}, 2, "unknown command \"frob\""},
        {"unknown root", {"add", "HKXX\\Keep", "v", "d"}, 2, "unknown root key"},
        {"root only", {"add", "HKCU", "v", "d"}, 2, "empty key path"},
        {"empty key path", {"query", "HKCU\\"}, 2, "empty key path"},
        {"empty text", {"query", ""}, 2, "unknown root key"},
        {"empty name inside path", {"add", "HKCU\\Keep\\\\X", "v", "d"}, 2, "empty name"},
        {"missing data", {"add", "HKCU\\Keep", "v"}, 2, "DATA is required"},
        {"missing key", {"delete"}, 2, "KEY is required"},
        {"unknown type", {"add", "HKCU\\Keep", "v", "1", "--type", "qword"}, 2, "qword"},
        {"dword not a number",
         {"add", "HKCU\\New", "v", "12x", "--type", "dword"},
         2,
         "not a dword"},
        {"dword too large",
         {"add", "HKCU\\New", "v", "4294967296", "--type", "dword"},
         2,
         "not a dword"},
        {"negative dword", {"add", "HKCU\\New", "v", "-1", "--type", "dword"}, 2, "dword"},
        {"odd hex digits",
         {"add", "HKCU\\New", "v", "abc", "--type", "binary"},
         2,
         "not binary data"},
        {"not hex", {"add", "HKCU\\New", "v", "zz", "--type", "binary"}, 2, "not binary data"},
        {"extra argument", {"query", "HKCU\\Keep", "Value", "more"}, 2, "more"},
        {"missing value",
         {"query", "HKCU\\Keep", "Nope"},
         1,
         "\"Nope\" in HKEY_CURRENT_USER\\Keep does not exist"},
        {"delete missing value", {"delete", "HKCU\\Keep", "Nope"}, 1, "does not exist"},
        {"delete missing key", {"delete", "HKCU\\Nope"}, 1, "does not exist"},
        {"export missing key", {"export", "HKCU\\Nope"}, 1, "does not exist"},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case name.
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Reg(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        // The error line must start with the program name.
        EXPECT_EQ(r.err.rfind("tellwick-reg: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // An unchanged export shows that no case wrote anything, including the adds under HKCU\New,
    // which must not have created that key.
    EXPECT_EQ(Ok({"export"}), before);
}

// A read-only hive refuses changes with the registry's own sentence naming the file.
TEST_F(TellwickReg, ReadOnlyHiveIsReported) {
    Ok({"add", "HKCU\\Keep", "Value", "kept"});
    // HKCU's hive is the file user.reg.db in the prefix.
    const std::string hive = prefix_.path() + "/user.reg.db";
    ASSERT_EQ(chmod(hive.c_str(), 0444), 0);
    RunResult r = Reg({"add", "HKCU\\Keep", "Value", "new"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(hive), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    // The refused add left the earlier data in place.
    EXPECT_EQ(Ok({"query", "HKCU\\Keep", "Value"}), "kept\n");
}

// --help says what each command does.
TEST_F(TellwickReg, HelpNamesEveryCommand) {
    RunResult r = Reg({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* command : {"query", "add", "delete", "export", "REGEDIT4"})
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
}

// A new prefix gets the notepad that lies beside the running program, with its mode; one that
// already has a notepad keeps it.
TEST_F(TellwickReg, FreshPrefixGetsNotepadFromBesideTheProgram) {
    // Copying the binary into a temporary directory, next to a fake notepad.exe, makes that
    // notepad the one beside the running program.
    testing_support::TempDir bin;
    std::filesystem::copy_file(BinPath("tellwick-reg"), bin / "tellwick-reg");
    testing_support::WriteAll(bin / "notepad.exe", "#!/bin/sh\necho notepad\n");
    // 0751 is an unusual mode, so finding it on the copy shows that the mode was copied and not
    // the default one.
    ASSERT_EQ(chmod((bin / "notepad.exe").c_str(), 0751), 0);

    // The export of a missing key fails with 1, yet the prefix is still set up, notepad included.
    RunResult r = testing_support::Run({bin / "tellwick-reg", "export", "HKCU\\Nope"},
                                       {{"TELLWICK_PREFIX", prefix_.path()}});
    EXPECT_EQ(r.exitCode, 1);
    const std::string notepad = prefix_.path() + "/drive_c/windows/notepad.exe";
    EXPECT_EQ(ReadAll(notepad), "#!/bin/sh\necho notepad\n");
    struct stat st;
    ASSERT_EQ(stat(notepad.c_str(), &st), 0);
    // 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);

    // Changing the source shows that a prefix which already has a notepad does not get it
    // replaced.
    testing_support::WriteAll(bin / "notepad.exe", "newer");
    testing_support::Run({bin / "tellwick-reg", "export", "HKCU\\Nope"},
                         {{"TELLWICK_PREFIX", prefix_.path()}});
    EXPECT_EQ(ReadAll(notepad), "#!/bin/sh\necho notepad\n");
    // Every entry in the windows directory must be notepad.exe itself.
    for (const auto& e : std::filesystem::directory_iterator(prefix_.path() + "/drive_c/windows"))
        EXPECT_EQ(e.path().filename(), "notepad.exe") << "no temporary copy is left behind";
}

}  // namespace
