#pragma once
// Inside the registry stand-in: one SQLite connection on a hive file, statements, write
// transactions and the thread's last error text. Used by registry*.cpp only.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace plat::reg {

enum class HiveId { Machine, User };

// The id of a hive's root key row.
constexpr std::int64_t kRootKeyId = 1;

// One open connection on a hive file. Opening checks the file (a folder or a file that is not a
// database is refused and never written), opens a file without any write bit read-only, and
// sets WAL journal, busy timeout and the schema on a writable file.
class Hive final {
public:
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // Opens the hive of id in the current prefix. On failure returns null and *rc holds the
    // error code; the thread's last error text says what failed.
    static std::unique_ptr<Hive> Open(HiveId id, LONG* rc);

    sqlite3* db() const { return db_; }
    bool readOnly() const { return readOnly_; }
    // False for a read-only file that holds no keys yet.
    bool hasSchema() const { return hasSchema_; }
    const std::string& path() const { return path_; }
    std::mutex& mutex() { return mutex_; }

    // A sentence for a failed SQLite call on this hive, naming the file.
    std::string FailureText(const std::string& what) const;

private:
    Hive() = default;
    bool Configure(LONG* rc);
    bool SwitchToWal();
    bool CreateSchema();

    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    bool hasSchema_ = false;
    std::string path_;
    std::mutex mutex_;
};

// A prepared statement, finalised when it dies. Bind indexes count from 1.
class Statement final {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, const std::uint8_t* data, std::size_t size);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction that begins with BEGIN IMMEDIATE, so a read-then-write never fails half
// way on a lock, and rolls back unless committed.
class WriteTransaction final {
public:
    explicit WriteTransaction(Hive& hive);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool began() const { return began_; }
    bool Commit();

private:
    Hive& hive_;
    bool began_ = false;
    bool done_ = false;
};

// The thread's last error: Fail stores the text and returns rc; Succeed clears it.
LONG Fail(LONG rc, std::string text);
LONG Succeed();

}  // namespace plat::reg
