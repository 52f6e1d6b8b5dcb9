// Hive files of the registry stand-in: opening, checking and configuring one SQLite file.

#include "registry_hive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/prefix.h"

namespace plat::reg {
namespace {

constexpr int kBusyTimeoutMs = 10000;

thread_local std::string tLastError;

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys ("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " class TEXT NOT NULL DEFAULT '',"
    " UNIQUE (parent, name));"
    "CREATE TABLE IF NOT EXISTS vals ("
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key, name));"
    "INSERT OR IGNORE INTO keys (id, parent, name) VALUES (1, NULL, '');";

std::string HiveFileName(HiveId id) {
    return id == HiveId::Machine ? "system.reg.db" : "user.reg.db";
}

bool NoWriteBit(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

LONG Fail(LONG rc, std::string text) {
    tLastError = std::move(text);
    return rc;
}

LONG Succeed() {
    tLastError.clear();
    return ERROR_SUCCESS;
}

Hive::~Hive() {
    sqlite3_close_v2(db_);
}

std::string Hive::FailureText(const std::string& what) const {
    int code = sqlite3_errcode(db_);
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return "registry file " + path_ + " is not a database: " + reason;
    return "registry file " + path_ + ": " + what + " failed: " + reason;
}

std::unique_ptr<Hive> Hive::Open(HiveId id, LONG* rc) {
    // PrefixDir may initialise the prefix, which writes through this registry; it must be asked
    // before anything here is locked.
    std::string prefix = PrefixDir();
    std::unique_ptr<Hive> hive(new Hive);
    hive->path_ = prefix + "/" + HiveFileName(id);
    struct stat st;
    if (stat(hive->path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            *rc = Fail(ERROR_BADDB, "registry file " + hive->path_ +
                                        " is not a database: it is a folder or other "
                                        "non-regular file; move it away to start afresh");
            return nullptr;
        }
        // Checked here rather than left to the open: root may write any file.
        hive->readOnly_ = NoWriteBit(st.st_mode);
    } else {
        std::error_code ec;
        std::filesystem::create_directories(prefix, ec);
    }
    int flags = hive->readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(hive->path_.c_str(), &hive->db_, flags, nullptr) != SQLITE_OK) {
        *rc = Fail(ERROR_BADDB, hive->FailureText("opening"));
        return nullptr;
    }
    if (!hive->Configure(rc)) return nullptr;
    return hive;
}

bool Hive::Configure(LONG* rc) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 0);
    // Reading the schema is the first access to the file: a file that is not a database
    // fails here, before anything could be written to it.
    {
        Statement probe(
            db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'vals'");
        if (!probe.ok() || probe.Step() != SQLITE_ROW) {
            *rc = Fail(ERROR_BADDB, FailureText("reading"));
            return false;
        }
        hasSchema_ = probe.Int(0) > 0;
    }  // the probe must end before the journal mode can change
    // In WAL mode NORMAL still keeps every commit through a crash of any process; only a
    // crash of the whole system may lose the last commits, never the file's consistency.
    if (sqlite3_exec(db_, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        *rc = Fail(ERROR_BADDB, FailureText("configuring"));
        return false;
    }
    if (readOnly_) return true;
    if (!SwitchToWal()) {
        *rc = Fail(ERROR_BADDB, FailureText("switching to WAL journal"));
        return false;
    }
    if (!hasSchema_ && !CreateSchema()) {
        *rc = Fail(ERROR_BADDB, FailureText("creating the key tables"));
        return false;
    }
    hasSchema_ = true;
    return true;
}

bool Hive::SwitchToWal() {
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    return wal.ok() && wal.Step() == SQLITE_ROW;
}

bool Hive::CreateSchema() {
    WriteTransaction tx(*this);
    return tx.began() && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
           tx.Commit();
}

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int index, const std::uint8_t* data, std::size_t size) {
    // A zero-length blob must stay a blob, not NULL.
    static const std::uint8_t empty = 0;
    sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_TRANSIENT);
    return *this;
}

int Statement::Step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::vector<std::uint8_t> Statement::Blob(int column) const {
    auto data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return data ? std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt_, column))
                : std::vector<std::uint8_t>();
}

WriteTransaction::WriteTransaction(Hive& hive) : hive_(hive) {
    began_ = sqlite3_exec(hive_.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

WriteTransaction::~WriteTransaction() {
    if (began_ && !done_) sqlite3_exec(hive_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool WriteTransaction::Commit() {
    done_ = sqlite3_exec(hive_.db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return done_;
}

}  // namespace plat::reg

namespace plat {

std::string RegLastErrorText() {
    return reg::tLastError;
}

}  // namespace plat
