// The shared-buffer module: creation over a new or existing mapping, reading from offset 1 to
// the first zero byte or the buffer's end, case-insensitive keys, freeing.

#include <cstring>

#include <gtest/gtest.h>

#include "Product.h"
#include "SharedBuffer.h"
#include "platform/shared_memory.h"
#include "test_support.h"

namespace {

struct SharedBufferTest : ::testing::Test {
    SharedBufferTest() {
        // The module reads and writes the global SharedBufferList, which is created here once and
        // kept for the following tests.
        if (!SharedBufferList) SharedBufferList = new TSharedBufferList;
    }
    // Frees until the list is empty, so each test starts with no buffers whatever the previous one
    // left.
    ~SharedBufferTest() override {
        while (SharedBufferList->Count() > 0) FreeSharedBuffer("MSG_PARAM");
    }
    // A second view of the mapping, as a client has it.
    char* ClientView() {
        // Opens the mapping by the product's name, as a separate process would, and keeps the
        // handle for the test to close.
        client = plat::OpenFileMapping(product::kMappingName);
        return static_cast<char*>(plat::MapViewOfFile(client));
    }
    testing_support::ScopedPrefix prefix;
    plat::HANDLE client = nullptr;
};

TEST_F(SharedBufferTest, ReadsFromOffsetOneToFirstZeroOrEnd) {
    ASSERT_TRUE(CreateSharedBuffer("MSG_PARAM", 4096));
    char* v = ClientView();
    ASSERT_NE(v, nullptr);
    struct Row {
        const char* name;
        std::string bytes;  // written from offset 0
        std::string expected;
    };
    // Every byte but the first is nonzero, so the read meets no terminator and must stop at the
    // end of the 4096-byte buffer.
    std::string full(4096, 'f');
    full[0] = 0;
    const Row rows[] = {
        {"ZeroAtOffsetOneIsEmpty", std::string("Z\0abc", 5), ""},
        {"ByteZeroIsNeverRead", std::string("\0abc\0", 5), "abc"},
        {"OlderTextBehindZeroIsIgnored", std::string("xabc\0older text", 15), "abc"},
        {"NoZeroReadsToTheEnd", full, std::string(4095, 'f')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::memcpy(v, r.bytes.data(), r.bytes.size());
        // Starts with other text so that each row shows the read replaces it, down to an empty
        // result.
        std::string text = "previous";
        ReadSharedBuffer("msg_param", text);  // keys compare without letter case
        EXPECT_EQ(text, r.expected);
    }
    plat::UnmapViewOfFile(v);
    plat::CloseHandle(client);
}

TEST_F(SharedBufferTest, UnknownKeysAndSecondFreeDoNothing) {
    std::string text = "unchanged";
    // Before any buffer is created the key is unknown, and the read leaves the text as it was.
    ReadSharedBuffer("MSG_PARAM", text);
    EXPECT_EQ(text, "unchanged");
    FreeSharedBuffer("NEVER");
    ASSERT_TRUE(CreateSharedBuffer("MSG_PARAM", 4096));
    EXPECT_EQ(SharedBufferList->Count(), 1);
    // Free matches the key without letter case, so this removes the buffer and the free below
    // finds nothing.
    FreeSharedBuffer("Msg_Param");
    FreeSharedBuffer("MSG_PARAM");
    EXPECT_EQ(SharedBufferList->Count(), 0);
    ReadSharedBuffer("MSG_PARAM", text);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(SharedBufferTest, ExistingMappingIsUsedWithItsContents) {
    plat::HANDLE other = plat::CreateFileMapping(product::kMappingName, 4096);
    auto* v = static_cast<char*>(plat::MapViewOfFile(other));
    ASSERT_NE(v, nullptr);
    std::memcpy(v, "\0present\0", 9);
    // The mapping already exists with data in it; creating the buffer attaches to it and keeps
    // that data.
    ASSERT_TRUE(CreateSharedBuffer("MSG_PARAM", 4096));
    std::string text;
    ReadSharedBuffer("MSG_PARAM", text);
    EXPECT_EQ(text, "present");
    plat::UnmapViewOfFile(v);
    plat::CloseHandle(other);
}

TEST_F(SharedBufferTest, SmallerExistingMappingIsNeverReadPastItsEnd) {
    plat::HANDLE other = plat::CreateFileMapping(product::kMappingName, 16);
    auto* v = static_cast<char*>(plat::MapViewOfFile(other));
    ASSERT_NE(v, nullptr);
    std::memset(v, 's', 16);
    // The buffer asks for 4096 bytes but the mapping it joins has 16, all nonzero, so the read
    // yields bytes 1 to 15 and stops at the mapping's end.
    ASSERT_TRUE(CreateSharedBuffer("MSG_PARAM", 4096));
    std::string text;
    ReadSharedBuffer("MSG_PARAM", text);
    EXPECT_EQ(text, std::string(15, 's'));
    plat::UnmapViewOfFile(v);
    plat::CloseHandle(other);
}

}  // namespace
