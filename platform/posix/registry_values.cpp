// Registry stand-in: reading, writing, deleting and listing the values of a key.

#include <cstring>

#include "registry_hive.h"
#include "registry_key.h"

namespace plat {

using namespace reg;

namespace {

// Runs body with key's connection locked, after the handle and the access right are checked.
template <typename Body>
LONG WithKey(HKEY key, REGSAM right, const char* operation, Body body) {
    // The steps run in a set order: validate the handle, get its connection, lock its mutex, then
    // check the right.
    if (!key || !IsValidHandle(key)) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    std::unique_ptr<Hive> temporary;
    LONG rc = ERROR_SUCCESS;
    Hive* hive = HiveFor(key, &temporary, &rc);
    if (!hive) return rc;
    std::lock_guard lock(hive->mutex());
    if (!(key->access & right)) return Denied(key, *hive, operation);
    // Writing also needs a writable file. Denied then names the read-only file rather than the
    // handle's rights.
    if (right == KEY_SET_VALUE && hive->readOnly()) return Denied(key, *hive, operation);
    // The body runs under the lock and before any temporary root connection closes.
    return body(*hive);
}

std::string ValueText(const std::string& name, HKEY key) {
    return "value \"" + name + "\" in key " + key->path;
}

}  // namespace

LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data,
                     DWORD* size) {
    // A buffer without a size would have no capacity to check against.
    if (data && !size) return Fail(ERROR_INVALID_PARAMETER, "no capacity given for the data");
    return WithKey(key, KEY_QUERY_VALUE, "query values", [&](Hive& hive) {
        if (!hive.hasSchema()) return NotFound(ValueText(name, key));
        Statement find(hive.db(), "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        find.Bind(1, key->keyId).Bind(2, name);
        int step = find.Step();
        if (step == SQLITE_DONE) return NotFound(ValueText(name, key));
        if (step != SQLITE_ROW) return Fail(ERROR_BADDB, hive.FailureText("reading a value"));
        std::vector<std::uint8_t> bytes = find.Blob(1);
        if (type) *type = DWORD(find.Int(0));
        // *size carries the capacity in and the value's length out, even on failure. With a
        // 10-byte value and a capacity of 4, *size becomes 10, ERROR_MORE_DATA is returned and
        // nothing is copied. With data null, only the type and size are filled.
        DWORD capacity = size ? *size : 0;
        if (size) *size = DWORD(bytes.size());
        if (!data) return Succeed();
        if (bytes.size() > capacity)
            return Fail(ERROR_MORE_DATA, ValueText(name, key) + " holds " +
                                             std::to_string(bytes.size()) +
                                             " bytes, more than the " + std::to_string(capacity) +
                                             " bytes of room given");
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        return Succeed();
    });
}

LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data,
                   DWORD size) {
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && size) return Fail(ERROR_INVALID_PARAMETER, "no data given");
    return WithKey(key, KEY_SET_VALUE, "set values", [&](Hive& hive) {
        // The key's existence check and the store share one transaction, so the key is still there
        // when the value is written.
        WriteTransaction tx(hive);
        if (!tx.began()) return Fail(ERROR_ACCESS_DENIED, hive.FailureText("starting a write"));
        if (!KeyExists(hive, key->keyId)) return NotFound("key " + key->path);
        // Storing under a name that differs only in letter case replaces the value and keeps
        // the name as first written.
        Statement store(hive.db(),
                        "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                        "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                        "data = excluded.data");
        // The type is stored as an integer and read back through DWORD in RegQueryValueEx.
        store.Bind(1, key->keyId).Bind(2, name).Bind(3, std::int64_t(type)).BindBlob(4, data, size);
        if (store.Step() != SQLITE_DONE || !tx.Commit())
            return Fail(ERROR_ACCESS_DENIED, hive.FailureText("writing " + ValueText(name, key)));
        return Succeed();
    });
}

LONG RegDeleteValue(HKEY key, const std::string& name) {
    return WithKey(key, KEY_SET_VALUE, "delete values", [&](Hive& hive) {
        WriteTransaction tx(hive);
        if (!tx.began()) return Fail(ERROR_ACCESS_DENIED, hive.FailureText("starting a write"));
        Statement erase(hive.db(), "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        if (erase.Bind(1, key->keyId).Bind(2, name).Step() != SQLITE_DONE)
            return Fail(ERROR_ACCESS_DENIED, hive.FailureText("deleting " + ValueText(name, key)));
        // sqlite3_changes counts the rows the DELETE just removed on this connection. Zero means
        // the value, or its key, is missing; the transaction then rolls back as tx goes out of
        // scope.
        if (sqlite3_changes(hive.db()) == 0) return NotFound(ValueText(name, key));
        if (!tx.Commit())
            return Fail(ERROR_ACCESS_DENIED, hive.FailureText("deleting " + ValueText(name, key)));
        return Succeed();
    });
}

LONG RegListValues(HKEY key, std::vector<RegValue>* values) {
    if (!values) return Fail(ERROR_INVALID_PARAMETER, "no place for the values");
    // values is cleared before the handle is checked, so a failure before listing leaves it empty.
    values->clear();
    return WithKey(key, KEY_QUERY_VALUE, "query values", [&](Hive& hive) {
        if (!KeyExists(hive, key->keyId)) return NotFound("key " + key->path);
        if (!hive.hasSchema()) return Succeed();
        Statement list(hive.db(),
                       "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
        list.Bind(1, key->keyId);
        int step;
        while ((step = list.Step()) == SQLITE_ROW)
            values->push_back(RegValue{list.Text(0), DWORD(list.Int(1)), list.Blob(2)});
        if (step != SQLITE_DONE) return Fail(ERROR_BADDB, hive.FailureText("listing values"));
        return Succeed();
    });
}

}  // namespace plat
