// Whole-file reads and writes with exclusive access, and the file-exists tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "lock_holder.h"
#include "platform/files.h"
#include "test_support.h"

using testing_support::ReadAll;
using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const plat::FileError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// Bytes go out and come back unchanged: NUL, CR LF, lone CR, non-ASCII; an existing longer file
// is emptied first.
TEST(ExclusiveFile, WritesAndReadsBytesUnchanged) {
    TempDir dir;
    std::string path = dir / "log.txt";
    WriteAll(path, std::string(1000, 'x'));
    const std::string data("a\r\nb\rc\nd\0e\xe4\xf6", 13);
    plat::WriteFileExclusive(path, data);
    EXPECT_EQ(ReadAll(path), data);
    EXPECT_EQ(plat::ReadFileExclusive(path, 1 << 20), data);

    plat::WriteFileExclusive(path, "");
    EXPECT_EQ(plat::ReadFileExclusive(path, 0), "");
}

// A file above the ceiling is not read; one at the ceiling is.
TEST(ExclusiveFile, RefusesFilesAboveTheCeiling) {
    TempDir dir;
    std::string path = dir / "big.txt";
    WriteAll(path, std::string(11, 'x'));
    EXPECT_THROW(plat::ReadFileExclusive(path, 10), plat::FileTooLarge);
    EXPECT_EQ(plat::ReadFileExclusive(path, 11).size(), 11u);
}

// Reads fail with "Cannot open file <path>" for what cannot be opened as a file, without
// blocking on a fifo.
TEST(ExclusiveFile, ReadFailuresNameThePath) {
    TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.txt", dir.path(), fifo}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ErrorOf([&] { plat::ReadFileExclusive(path, 100); }), "Cannot open file " + path);
    }
}

// While another process holds the file locked (shared or exclusive), reading, replacing and the
// write test all fail, and the file keeps its content; once it lets go, they work.
TEST(ExclusiveFile, FileHeldByAnotherProcessIsRefused) {
    TempDir dir;
    std::string path = dir / "held.txt";
    for (int lockOp : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(lockOp == LOCK_SH ? "shared lock" : "exclusive lock");
        WriteAll(path, "kept");
        {
            LockHolder holder(path, lockOp);
            EXPECT_EQ(ErrorOf([&] { plat::ReadFileExclusive(path, 100); }),
                      "Cannot open file " + path);
            EXPECT_EQ(ErrorOf([&] { plat::WriteFileExclusive(path, "new"); }),
                      "Cannot create file " + path);
            EXPECT_FALSE(plat::CanOpenForWriteExclusive(path));
            EXPECT_EQ(ReadAll(path), "kept");
        }
        EXPECT_TRUE(plat::CanOpenForWriteExclusive(path));
        plat::WriteFileExclusive(path, "new");
        EXPECT_EQ(plat::ReadFileExclusive(path, 100), "new");
    }
}

// Replacing fails with "Cannot create file <path>" for a read-only file (also as root), a
// missing folder and a folder; a read-only file keeps its content and can still be read.
TEST(ExclusiveFile, CreateFailuresNameThePathAndKeepContent) {
    TempDir dir;
    std::string readOnly = dir / "ro.txt";
    WriteAll(readOnly, "kept");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    for (const std::string& path : {readOnly, dir / "no/such.txt", dir.path()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ErrorOf([&] { plat::WriteFileExclusive(path, "new"); }),
                  "Cannot create file " + path);
        EXPECT_FALSE(plat::CanOpenForWriteExclusive(path));
    }
    EXPECT_EQ(ReadAll(readOnly), "kept");
    EXPECT_EQ(plat::ReadFileExclusive(readOnly, 100), "kept");
    EXPECT_FALSE(plat::CanOpenForWriteExclusive(dir / "missing.txt"));
}

// A write that stops part way (here at a file-size limit) raises "Stream write error" and leaves
// what was written before.
TEST(ExclusiveFile, WriteErrorPartWay) {
    TempDir dir;
    std::string path = dir / "limited.txt";
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error = ErrorOf([&] { plat::WriteFileExclusive(path, std::string(100, 'y')); });
        _exit(error == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(path), std::string(10, 'y'));
}

// The create-empty step of the write test makes a new empty file, and refuses an existing one
// (leaving it as it was) or a missing folder.
TEST(ExclusiveFile, CreateEmptyOnlyMakesNewFiles) {
    TempDir dir;
    std::string path = dir / "new.txt";
    EXPECT_TRUE(plat::CreateEmptyExclusive(path));
    EXPECT_TRUE(plat::FileExists(path));
    EXPECT_EQ(ReadAll(path), "");
    WriteAll(path, "kept");
    EXPECT_FALSE(plat::CreateEmptyExclusive(path));
    EXPECT_EQ(ReadAll(path), "kept");
    EXPECT_FALSE(plat::CreateEmptyExclusive(dir / "no/new.txt"));
}

// "exists" holds for files (also through a link), not for folders or missing names.
TEST(ExclusiveFile, ExistsOnlyForFiles) {
    TempDir dir;
    WriteAll(dir / "f", "x");
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    struct Row {
        std::string path;
        bool file, folder;
    } rows[] = {{dir / "f", true, false},
                {dir / "link", true, false},
                {dir.path(), false, true},
                {dir / "missing", false, false},
                {"", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(plat::FileExists(row.path), row.file);
        EXPECT_EQ(plat::DirectoryExists(row.path), row.folder);
    }
}
