// Folder creation, listing and removal, file deletion with the read-only rule, and the
// program's own path.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "lock_holder.h"
#include "platform/files.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteAll;

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A program running from a file in dir, killed when the object dies.
class RunningProgram {
public:
    explicit RunningProgram(const std::string& path) {
        std::string copy = "cp /bin/sleep '" + path + "'";
        if (system(copy.c_str()) != 0) throw std::runtime_error("cannot copy sleep");
        pid_ = fork();
        if (pid_ == 0) {
            execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait until the program image is the copy, not the forked test.
        std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        for (int i = 0; i < 500; ++i) {
            char target[4096];
            ssize_t n = readlink(exe.c_str(), target, sizeof target);
            if (n > 0 && std::string(target, size_t(n)) == path) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("program did not start");
    }
    ~RunningProgram() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

// Deleting: a plain or write-only file goes; a file without any write bit stays (also for root,
// as CI runs), and so do folders, missing names, files another process holds and a running
// program. A link goes as itself, whatever it points to.
TEST(DeleteFile, ReadOnlyAndInUseFilesStay) {
    TempDir dir;
    struct Row {
        const char* name;
        int mode;  // of a file of that name; 0 for the special cases set up below
        bool deleted;
    } rows[] = {
        {"plain.txt", 0644, true},      {"write-only.txt", 0200, true},
        {"read-only.txt", 0444, false}, {"owner-read.txt", 0400, false},
        {"no-bits.txt", 0000, false},   {"folder", -1, false},
        {"missing", -2, false},         {"held.txt", -3, false},
        {"running.exe", -4, false},     {"link-to-read-only", -5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = dir / row.name;
        std::unique_ptr<LockHolder> holder;
        std::unique_ptr<RunningProgram> program;
        if (row.mode >= 0) {
            WriteAll(path, "x");
            ASSERT_EQ(chmod(path.c_str(), mode_t(row.mode)), 0);
        } else if (row.mode == -1) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (row.mode == -3) {
            WriteAll(path, "x");
            holder = std::make_unique<LockHolder>(path, LOCK_SH);
        } else if (row.mode == -4) {
            program = std::make_unique<RunningProgram>(path);
        } else if (row.mode == -5) {
            ASSERT_EQ(symlink((dir / "read-only.txt").c_str(), path.c_str()), 0);
        }
        EXPECT_EQ(plat::DeleteFile(path), row.deleted);
        EXPECT_EQ(Exists(path), row.mode != -2 && !row.deleted);
    }
    EXPECT_TRUE(Exists(dir / "read-only.txt"));
}

// Read-only means a mode without any write bit.
TEST(DeleteFile, ReadOnlyAttribute) {
    TempDir dir;
    const std::pair<int, bool> rows[] = {{0644, false}, {0200, false}, {0020, false},
                                         {0444, true},  {0555, true},  {0000, true}};
    for (auto [mode, readOnly] : rows) {
        SCOPED_TRACE(mode);
        std::string path = dir / ("f" + std::to_string(mode));
        WriteAll(path, "x");
        ASSERT_EQ(chmod(path.c_str(), mode_t(mode)), 0);
        EXPECT_EQ(plat::IsReadOnly(path), readOnly);
    }
    EXPECT_FALSE(plat::IsReadOnly(dir / "missing"));
}

// The listing holds every entry, "." and ".." first, hidden ones too, with folder and read-only
// flags; a link counts as what it points to.
TEST(Folders, ListingHasEveryEntry) {
    TempDir dir;
    WriteAll(dir / "b.txt", "x");
    WriteAll(dir / "a.txt", "x");
    chmod((dir / "a.txt").c_str(), 0444);
    WriteAll(dir / ".hidden", "x");
    mkdir((dir / "sub").c_str(), 0755);
    symlink((dir / "sub").c_str(), (dir / "sublink").c_str());
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::ListDirectory(dir.path(), &entries));
    struct Expected {
        const char* name;
        bool isDirectory, readOnly;
    } expected[] = {{".", true, false},      {"..", true, false},     {".hidden", false, false},
                    {"a.txt", false, true},  {"b.txt", false, false}, {"sub", true, false},
                    {"sublink", true, false}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isDirectory, expected[i].isDirectory);
        EXPECT_EQ(entries[i].readOnly, expected[i].readOnly);
    }
    EXPECT_FALSE(plat::ListDirectory(dir / "missing", &entries));
    EXPECT_FALSE(plat::ListDirectory(dir / "b.txt", &entries));
}

// One level is created; an existing folder or a missing parent fails. Only an empty folder is
// removed.
TEST(Folders, CreateOneLevelAndRemoveEmpty) {
    TempDir dir;
    EXPECT_TRUE(plat::CreateDirectory(dir / "Tellwick/"));
    EXPECT_TRUE(plat::DirectoryExists(dir / "Tellwick"));
    EXPECT_FALSE(plat::CreateDirectory(dir / "Tellwick"));
    EXPECT_FALSE(plat::CreateDirectory(dir / "a/b"));
    EXPECT_FALSE(Exists(dir / "a"));

    WriteAll(dir / "Tellwick/Sweeper.exe", "x");
    EXPECT_FALSE(plat::RemoveDirectory(dir / "Tellwick"));
    EXPECT_TRUE(plat::DirectoryExists(dir / "Tellwick"));
    ASSERT_TRUE(plat::DeleteFile(dir / "Tellwick/Sweeper.exe"));
    EXPECT_TRUE(plat::RemoveDirectory(dir / "Tellwick"));
    EXPECT_FALSE(Exists(dir / "Tellwick"));
    EXPECT_FALSE(plat::RemoveDirectory(dir / "Tellwick"));
}

// The program's own path names this test program.
TEST(Folders, ProgramPathIsThisProgram) {
    std::string path = plat::ProgramPath();
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_files_test");
    EXPECT_TRUE(plat::FileExists(path));
}
