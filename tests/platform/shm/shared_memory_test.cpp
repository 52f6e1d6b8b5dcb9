// Named shared memory: contents shared between processes of one prefix, never across prefixes,
// and objects that live exactly while someone holds them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/shared_memory.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// MappingObjectName gives a path starting with "/", so appending it to /dev/shm names the object's
// file for the present prefix.
bool ObjectExists(const std::string& name) {
    return std::filesystem::exists("/dev/shm" + plat::MappingObjectName(name));
}

// The objects of the present prefix in /dev/shm.
int PrefixObjects() {
    // The name for "" is taken as the stem shared by every object of this prefix; substr(1) drops
    // the leading slash so the stem can be compared with bare file names.
    std::string stem = plat::MappingObjectName("").substr(1);
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator("/dev/shm"))
        n += e.path().filename().string().rfind(stem, 0) == 0;
    return n;
}

// Tests keep their text from offset 1; strnlen stops at size - 1 bytes (4095 for a 4096-byte
// view), so text with no zero cannot be read past the end.
std::string TextAt1(const void* view, std::size_t size) {
    auto* p = static_cast<const char*>(view) + 1;
    return std::string(p, strnlen(p, size - 1));
}

// Reading the peer's first line waits until the mapping exists and holds the text; the peer keeps
// it until its standard input is closed.
std::unique_ptr<Child> Hold(const std::string& name, int size, const std::string& text,
                            std::string* ready = nullptr) {
    auto child = std::make_unique<Child>(
        std::vector<std::string>{BinPath("shm_peer"), "hold", name, std::to_string(size), text});
    std::string line = child->ReadLine();
    if (ready) *ready = line;
    return child;
}

// Run returns after the peer has exited, so the peer's own handle is gone by the time its output
// is checked.
std::string ReadInOtherProcess(const std::string& name) {
    return Run({BinPath("shm_peer"), "read", name}).out;
}

TEST(SharedMemory, ContentsPassBetweenProcessesOfOnePrefixOnly) {
    ScopedPrefix prefix;
    std::string ready;
    auto writer = Hold("TestMap", 4096, "hello from a", &ready);
    ASSERT_EQ(ready, "ready 4096");
    EXPECT_EQ(ReadInOtherProcess("TestMap"), "4096 hello from a\n");

    // A second create sees the first one's object with its present size, whatever size it asks.
    plat::HANDLE h = plat::CreateFileMapping("TestMap", 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(plat::MappingSize(h), 4096u);
    void* view = plat::MapViewOfFile(h);
    ASSERT_TRUE(view);
    EXPECT_EQ(TextAt1(view, 4096), "hello from a");
    // Written in this process, read back by a third one.
    std::strcpy(static_cast<char*>(view) + 1, "answer from b");
    EXPECT_EQ(ReadInOtherProcess("TestMap"), "4096 answer from b\n");

    {
        // Another prefix never sees the object: opening finds nothing, creating starts zeroed.
        ScopedPrefix other;
        EXPECT_EQ(ReadInOtherProcess("TestMap"), "absent\n");
        EXPECT_FALSE(plat::OpenFileMapping("TestMap"));
        plat::HANDLE o = plat::CreateFileMapping("TestMap", 64);
        ASSERT_TRUE(o);
        EXPECT_EQ(plat::MappingSize(o), 64u);
        auto* ov = static_cast<const char*>(plat::MapViewOfFile(o));
        ASSERT_TRUE(ov);
        EXPECT_TRUE(std::all_of(ov, ov + 64, [](char c) { return c == 0; }));
        plat::UnmapViewOfFile(const_cast<char*>(ov));
        plat::CloseHandle(o);
        // This counts the other prefix's objects while it is in effect, and closing its only
        // handle has removed them.
        EXPECT_EQ(PrefixObjects(), 0);
    }

    // The object outlives its creator while this process holds it, and goes with the last hold.
    writer->CloseStdin();
    EXPECT_EQ(writer->Wait(), 0);
    // The object survives because this process still holds h and view.
    EXPECT_EQ(ReadInOtherProcess("TestMap"), "4096 answer from b\n");
    EXPECT_TRUE(plat::UnmapViewOfFile(view));
    EXPECT_TRUE(plat::CloseHandle(h));
    // Once both the view and the handle are released, the object is gone.
    EXPECT_EQ(ReadInOtherProcess("TestMap"), "absent\n");
    EXPECT_EQ(PrefixObjects(), 0);
}

TEST(SharedMemory, NewObjectsAreZeroFilledPrivateAndSizedAsAsked) {
    ScopedPrefix prefix;
    plat::HANDLE h = plat::CreateFileMapping("Fresh", 4096);
    ASSERT_TRUE(h);
    EXPECT_EQ(plat::MappingSize(h), 4096u);
    auto* v = static_cast<const char*>(plat::MapViewOfFile(h));
    ASSERT_TRUE(v);
    EXPECT_TRUE(std::all_of(v, v + 4096, [](char c) { return c == 0; }));
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + plat::MappingObjectName("Fresh")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    plat::UnmapViewOfFile(const_cast<char*>(v));
    plat::CloseHandle(h);

    // Creating a new object with size 0 fails.
    EXPECT_FALSE(plat::CreateFileMapping("Empty", 0)) << "a new object needs a size";
    EXPECT_FALSE(plat::OpenFileMapping("Missing"));
    // A null handle, a null view and a pointer that was never mapped all return false.
    EXPECT_FALSE(plat::MapViewOfFile(nullptr));
    EXPECT_FALSE(plat::CloseHandle(nullptr));
    int local = 0;
    EXPECT_FALSE(plat::UnmapViewOfFile(&local));
}

TEST(SharedMemory, DistinctNamesAreDistinctObjects) {
    ScopedPrefix prefix;
    // Names that a careless escaping or folding would merge, and one too long for a file name.
    std::vector<std::string> names = {"a b", "a_b",  "a_20b", "A B",
                                      "a/b", "a\\b", "a.b",   std::string(300, 'n')};
    std::vector<plat::HANDLE> handles;
    for (std::size_t i = 0; i < names.size(); ++i) {
        plat::HANDLE h = plat::CreateFileMapping(names[i], 64);
        ASSERT_TRUE(h) << "name " << i;
        auto* v = static_cast<char*>(plat::MapViewOfFile(h));
        ASSERT_TRUE(v);
        // New objects start zeroed, so a nonzero byte here would mean an earlier name's object was
        // reused.
        EXPECT_EQ(v[1], 0) << "name " << i << " opened an object of an earlier name";
        v[1] = char('A' + i);
        plat::UnmapViewOfFile(v);
        handles.push_back(h);
    }
    // Reopening each name must find its own letter and not another name's.
    for (std::size_t i = 0; i < names.size(); ++i) {
        plat::HANDLE h = plat::OpenFileMapping(names[i]);
        auto* v = static_cast<char*>(plat::MapViewOfFile(h));
        ASSERT_TRUE(v);
        EXPECT_EQ(v[1], char('A' + i)) << "name " << i;
        plat::UnmapViewOfFile(v);
        plat::CloseHandle(h);
    }
    // The first loop's handles kept every object alive while the names were reopened.
    for (auto h : handles) plat::CloseHandle(h);
    EXPECT_EQ(PrefixObjects(), 0);
}

TEST(SharedMemory, HandlesAndViewsEachKeepTheObject) {
    ScopedPrefix prefix;
    plat::HANDLE first = plat::CreateFileMapping("Held", 128);
    // The second create opens the object made by the first.
    plat::HANDLE second = plat::CreateFileMapping("Held", 128);
    ASSERT_TRUE(first && second);
    auto* v = static_cast<char*>(plat::MapViewOfFile(first));
    ASSERT_TRUE(v);
    std::strcpy(v + 1, "kept");
    // The view keeps the object after its handle is closed, as the second handle does.
    plat::CloseHandle(first);
    plat::CloseHandle(second);
    // 128 is the object's size, followed by the text from offset 1.
    EXPECT_EQ(ReadInOtherProcess("Held"), "128 kept\n");
    plat::UnmapViewOfFile(v);
    // Unmapping the last view, with no handles left, removes the object.
    EXPECT_FALSE(ObjectExists("Held"));
}

TEST(SharedMemory, RepeatedRunsLeaveNoObjectsBehind) {
    ScopedPrefix prefix;
    // Fifty create-and-release cycles in this process, then three in separate peers, must each
    // leave no objects of this prefix.
    for (int i = 0; i < 50; ++i) {
        plat::HANDLE h = plat::CreateFileMapping("Run", 4096);
        ASSERT_TRUE(h);
        void* v = plat::MapViewOfFile(h);
        ASSERT_TRUE(v);
        static_cast<char*>(v)[1] = 'x';
        plat::UnmapViewOfFile(v);
        plat::CloseHandle(h);
    }
    EXPECT_EQ(PrefixObjects(), 0);
    for (int i = 0; i < 3; ++i) {
        auto run = Hold("Run", 4096, "run");
        run->CloseStdin();
        EXPECT_EQ(run->Wait(), 0);
    }
    EXPECT_EQ(PrefixObjects(), 0);
}

TEST(SharedMemory, AKilledHoldersObjectCountsAsGone) {
    ScopedPrefix prefix;
    for (std::string next : {"open", "create", "create another name", "create in another prefix"}) {
        auto holder = Hold("Killed", 4096, "stale");
        // SIGKILL stops the peer before it can unmap or close, so whatever it left is cleaned up
        // only by the library calls that follow.
        kill(holder->pid(), SIGKILL);
        holder->Wait();
        // The path is taken in the original prefix, before any other prefix is made.
        std::string killedObject = "/dev/shm" + plat::MappingObjectName("Killed");
        if (next == "open") {
            EXPECT_FALSE(plat::OpenFileMapping("Killed")) << "nobody holds it any more";
        } else {
            // The original drops an object with its last holder; a create then starts afresh.
            std::unique_ptr<ScopedPrefix> other;
            if (next == "create in another prefix") other = std::make_unique<ScopedPrefix>();
            // Only "create" reuses the killed holder's name; the last two actions use "Other".
            std::string name = next == "create" ? "Killed" : "Other";
            plat::HANDLE h = plat::CreateFileMapping(name, 4096);
            ASSERT_TRUE(h);
            auto* v = static_cast<const char*>(plat::MapViewOfFile(h));
            ASSERT_TRUE(v);
            // A fresh zeroed object, without the killed holder's "stale" text.
            EXPECT_EQ(TextAt1(v, 4096), "") << next;
            plat::UnmapViewOfFile(const_cast<char*>(v));
            plat::CloseHandle(h);
        }
        // Each of the four actions, even one on another name or in another prefix, must leave no
        // file for the killed holder's object.
        EXPECT_FALSE(std::filesystem::exists(killedObject)) << "after " << next;
        // other is destroyed when the else block ends, so this counts the original prefix's
        // objects.
        EXPECT_EQ(PrefixObjects(), 0) << "after " << next;
    }
}

}  // namespace
