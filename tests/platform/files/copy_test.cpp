// The copy stand-in: bytes, mode and modification time are kept; a failed copy leaves the
// destination as it was and no temporary file behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "lock_holder.h"
#include "platform/files.h"
#include "test_support.h"

using testing_support::ReadAll;
using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

void SetTimes(const std::string& path, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::size_t EntriesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

// The copy has the source's bytes, permission bits and modification time (nanoseconds too), and
// replaces a newer existing destination when failIfExists is false.
TEST(CopyFile, KeepsBytesModeAndTime) {
    TempDir dir;
    std::string from = dir / "Debugger.ex_", to = dir / "Debugger.exe";
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    WriteAll(from, bytes);
    ASSERT_EQ(chmod(from.c_str(), 0754), 0);
    SetTimes(from, 946684800, 123456789);  // 2000-01-01
    WriteAll(to, "newer");

    ASSERT_TRUE(plat::CopyFile(from, to, false));
    struct stat st = StatOf(to);
    EXPECT_EQ(ReadAll(to), bytes);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
    EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(plat::FileAge(to), plat::FileAge(from));
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// A read-only source gives a read-only copy, as the original copies the attribute.
TEST(CopyFile, ReadOnlySourceGivesReadOnlyCopy) {
    TempDir dir;
    WriteAll(dir / "License.rtf", "{\\rtf1}");
    ASSERT_EQ(chmod((dir / "License.rtf").c_str(), 0444), 0);
    ASSERT_TRUE(plat::CopyFile(dir / "License.rtf", dir / "copy.rtf", true));
    EXPECT_TRUE(plat::IsReadOnly(dir / "copy.rtf"));
    EXPECT_EQ(ReadAll(dir / "copy.rtf"), "{\\rtf1}");
}

// Each refused copy returns false, leaves an existing destination unchanged and leaves no
// temporary file in the destination's folder.
TEST(CopyFile, RefusalsLeaveDestinationAsItWas) {
    TempDir dir;
    std::string source = dir / "source.txt", dest = dir / "dest.txt";
    WriteAll(source, "source");
    struct Row {
        const char* name;
        std::string from, to;
        bool failIfExists;
        int destMode;    // 0: the destination does not exist
        int lockSource;  // flock held by another process on the source, 0 for none
        int lockDest;    // the same on the destination
    } rows[] = {
        {"missing source", dir / "missing.txt", dest, false, 0644, 0, 0},
        {"failIfExists with an existing destination", source, dest, true, 0644, 0, 0},
        {"read-only destination", source, dest, false, 0444, 0, 0},
        {"destination folder missing", source, dir / "no/dest.txt", false, 0, 0, 0},
        {"destination is a folder", source, dir.path(), false, 0, 0, 0},
        {"source held exclusively", source, dest, false, 0644, LOCK_EX, 0},
        {"destination held", source, dest, false, 0644, 0, LOCK_SH},
        {"source is the destination", source, source, false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(dest.c_str());
        if (row.destMode) {
            WriteAll(dest, "old");
            ASSERT_EQ(chmod(dest.c_str(), mode_t(row.destMode)), 0);
        }
        std::size_t before = EntriesIn(dir.path());
        {
            std::unique_ptr<LockHolder> a, b;
            if (row.lockSource) a = std::make_unique<LockHolder>(row.from, row.lockSource);
            if (row.lockDest) b = std::make_unique<LockHolder>(row.to, row.lockDest);
            EXPECT_FALSE(plat::CopyFile(row.from, row.to, row.failIfExists));
        }
        EXPECT_EQ(EntriesIn(dir.path()), before);
        if (row.destMode) {
            EXPECT_EQ(ReadAll(dest), "old");
        }
        EXPECT_EQ(ReadAll(source), "source");
        chmod(dest.c_str(), 0644);
    }
}

// Readers share: a source that another process reads under a shared lock can be copied, and
// failIfExists copies to a new name.
TEST(CopyFile, SourceReadByAnotherProcessCanBeCopied) {
    TempDir dir;
    WriteAll(dir / "a.txt", "text");
    LockHolder reader(dir / "a.txt", LOCK_SH);
    EXPECT_TRUE(plat::CopyFile(dir / "a.txt", dir / "b.txt", true));
    EXPECT_EQ(ReadAll(dir / "b.txt"), "text");
}

// A copy that stops part way (here at a file-size limit) returns false, removes what it wrote
// and leaves the existing destination whole.
TEST(CopyFile, HalfWrittenCopyIsRemoved) {
    TempDir dir;
    std::string from = dir / "big.bin", to = dir / "dest.bin";
    WriteAll(from, std::string(100000, 'b'));
    WriteAll(to, "old");
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(plat::CopyFile(from, to, false) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(to), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}
