// Registry stand-in: key handles, opening, creating and deleting keys.

#include <set>

#include "registry_hive.h"
#include "registry_key.h"

namespace plat {

namespace {
// Each root handle is a static object whose address is the HKEY value. It has all rights, no
// connection of its own and the hive's root row as its key, so HiveFor opens a connection for it
// on each call and RegCloseKey leaves it alone.
RegKey gMachineRoot{reg::HiveId::Machine, reg::kRootKeyId, KEY_ALL_ACCESS, true,
                    "HKEY_LOCAL_MACHINE", nullptr};
RegKey gUserRoot{reg::HiveId::User,   reg::kRootKeyId, KEY_ALL_ACCESS, true,
                 "HKEY_CURRENT_USER", nullptr};
}  // namespace

// Root handles are compared by address in IsRoot and are never entered in gHandles.
const HKEY HKEY_LOCAL_MACHINE = &gMachineRoot;
const HKEY HKEY_CURRENT_USER = &gUserRoot;

namespace reg {
namespace {

// Every handle that NewHandle makes is recorded here until RegCloseKey erases it. IsValidHandle
// consults this set under gHandlesMutex, so a closed or unknown pointer is refused before it is
// dereferenced.
std::mutex gHandlesMutex;
std::set<HKEY> gHandles;

// RegOpenKeyEx refuses any of these rights on a read-only hive file, so the refusal comes when the
// key is opened, not on its first write.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x10000 /* DELETE */;

// Splits "A\B\C" into its names. A trailing '\' is allowed; an empty name elsewhere is not.
bool SplitKeyPath(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    std::string rest = path;
    // Only one trailing backslash is dropped. For "A\\" (two backslashes) the rest becomes "A\",
    // whose second name is empty, so the split fails. An empty path or "\" gives no names, meaning
    // the key itself.
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = rest.find('\\', start);
        // Tracing "A\B": the first pass finds '\' at 1 and takes "A", then start is 2. The second
        // pass finds no '\' and takes the rest, "B". "\A" and "A\\B" each yield an empty name and
        // return false.
        std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
        if (name.empty()) return false;
        names->push_back(name);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Builds the text path kept in a handle for messages. For example, "HKEY_CURRENT_USER" and "Soft\"
// give "HKEY_CURRENT_USER\Soft", and an empty sub returns base unchanged.
std::string JoinPath(const std::string& base, const std::string& sub) {
    if (sub.empty()) return base;
    std::string joined = base + "\\" + sub;
    if (joined.back() == '\\') joined.pop_back();
    return joined;
}

// Finds the child of parent called name; 0 when there is none.
std::int64_t FindChild(Hive& hive, std::int64_t parent, const std::string& name) {
    // A read-only file without schema has no keys table, so no query is made and no child exists.
    if (!hive.hasSchema()) return 0;
    Statement find(hive.db(), "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.Bind(1, parent).Bind(2, name);
    return find.Step() == SQLITE_ROW ? find.Int(0) : 0;
}

std::int64_t CreateChild(Hive& hive, std::int64_t parent, const std::string& name,
                         const std::string& keyClass) {
    Statement insert(hive.db(), "INSERT INTO keys (parent, name, class) VALUES (?1, ?2, ?3)");
    insert.Bind(1, parent).Bind(2, name).Bind(3, keyClass);
    // The new row's id comes from the connection. A failed insert yields 0, which callers turn
    // into an error.
    return insert.Step() == SQLITE_DONE ? sqlite3_last_insert_rowid(hive.db()) : 0;
}

// RegDeleteKey calls this only for a key that FindChild found, so the keys table exists. LIMIT 1
// stops at the first child.
bool HasChildren(Hive& hive, std::int64_t id) {
    Statement find(hive.db(), "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    find.Bind(1, id);
    return find.Step() == SQLITE_ROW;
}

// The key at names below start; 0 when it or a key on its way is missing.
std::int64_t FindPath(Hive& hive, std::int64_t start, const std::vector<std::string>& names) {
    // The start row is checked first, because another handle may have deleted that key. With no
    // names the start itself is returned, so opening "" below a key opens that key again. The loop
    // stops at the first missing name.
    std::int64_t id = KeyExists(hive, start) ? start : 0;
    for (size_t i = 0; i < names.size() && id != 0; ++i) id = FindChild(hive, id, names[i]);
    return id;
}

// The new handle owns the connection it was opened with and keeps it until RegCloseKey deletes the
// RegKey.
HKEY NewHandle(std::unique_ptr<Hive> hive, HiveId id, std::int64_t keyId, REGSAM access,
               std::string path) {
    HKEY key = new RegKey{id, keyId, access, false, std::move(path), std::move(hive)};
    std::lock_guard lock(gHandlesMutex);
    gHandles.insert(key);
    return key;
}

}  // namespace

bool KeyExists(Hive& hive, std::int64_t id) {
    // The root row always counts as present, even in a file without schema, so a root key of an
    // empty read-only hive can be opened and reads as empty.
    if (id == kRootKeyId) return true;
    if (!hive.hasSchema()) return false;
    Statement find(hive.db(), "SELECT 1 FROM keys WHERE id = ?1");
    find.Bind(1, id);
    return find.Step() == SQLITE_ROW;
}

bool IsRoot(HKEY key) {
    return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER;
}

bool IsValidHandle(HKEY key) {
    if (IsRoot(key)) return true;
    std::lock_guard lock(gHandlesMutex);
    return gHandles.count(key) > 0;
}

Hive* HiveFor(HKEY key, std::unique_ptr<Hive>* temporary, LONG* rc) {
    // A root handle's connection lives in the caller's *temporary and closes when the caller
    // returns. Open sets *rc only when it fails.
    if (key->hive) return key->hive.get();
    *temporary = Hive::Open(key->hiveId, rc);
    return temporary->get();
}

LONG NotFound(const std::string& what) {
    return Fail(ERROR_FILE_NOT_FOUND, what + " not found");
}

LONG Denied(const HKEY key, const Hive& hive, const std::string& operation) {
    // A read-only file is reported before a missing right, since a write would fail there whatever
    // the handle's rights.
    if (hive.readOnly())
        return Fail(ERROR_ACCESS_DENIED, "registry file " + hive.path() +
                                             " is read-only (no write bit): cannot " + operation);
    return Fail(ERROR_ACCESS_DENIED,
                "key " + key->path + " was not opened with the right to " + operation);
}

// What opening and creating share: the result cleared, the root checked, the path split and
// the root's hive opened. Returns ERROR_SUCCESS with *names, *path and *hive set.
LONG PrepareKeyPath(HKEY root, const std::string& subKey, HKEY* result, const char* what,
                    std::vector<std::string>* names, std::string* path,
                    std::unique_ptr<Hive>* hive) {
    // *result is nulled right after it is checked, so every later failure leaves the caller null.
    // root is validated before its path or hive id is read.
    if (!result) return Fail(ERROR_INVALID_PARAMETER, std::string("no place for the ") + what);
    *result = nullptr;
    if (!root || !IsValidHandle(root)) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    *path = JoinPath(root->path, subKey);
    if (!SplitKeyPath(subKey, names))
        return Fail(ERROR_INVALID_PARAMETER, "key path \"" + subKey + "\" has an empty name");
    LONG rc = ERROR_SUCCESS;
    *hive = Hive::Open(root->hiveId, &rc);
    return *hive ? ERROR_SUCCESS : rc;
}

}  // namespace reg

using namespace reg;

LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD /*options*/, REGSAM access,
                  HKEY* result) {
    std::vector<std::string> names;
    std::string path;
    std::unique_ptr<Hive> hive;
    if (LONG rc = PrepareKeyPath(root, subKey, result, "opened key", &names, &path, &hive))
        return rc;
    // This check runs before the lookup, so asking for write rights on a read-only file fails
    // naming the file even when the key exists.
    if (hive->readOnly() && (access & kWriteRights))
        return Fail(ERROR_ACCESS_DENIED, "registry file " + hive->path() +
                                             " is read-only (no write bit): cannot open key " +
                                             path + " for writing");
    std::int64_t id = FindPath(*hive, root->keyId, names);
    if (id == 0) return NotFound("key " + path);
    *result = NewHandle(std::move(hive), root->hiveId, id, access, path);
    return Succeed();
}

LONG RegCreateKeyEx(HKEY root, const std::string& subKey, const std::string& keyClass,
                    DWORD /*options*/, REGSAM access, HKEY* result, DWORD* disposition) {
    std::vector<std::string> names;
    std::string path;
    std::unique_ptr<Hive> hive;
    if (LONG rc = PrepareKeyPath(root, subKey, result, "created key", &names, &path, &hive))
        return rc;
    if (hive->readOnly()) return Denied(root, *hive, "create or open key " + path);
    // An existing key is opened without taking the hive's write lock.
    std::int64_t found = FindPath(*hive, root->keyId, names);
    if (found != 0) {
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        *result = NewHandle(std::move(hive), root->hiveId, found, access, path);
        return Succeed();
    }
    // When tx is destroyed without Commit it rolls back, so any early return below undoes the keys
    // inserted so far.
    WriteTransaction tx(*hive);
    if (!tx.began()) return Fail(ERROR_ACCESS_DENIED, hive->FailureText("starting a write"));
    std::int64_t id = root->keyId;
    // The parent is checked again inside the transaction, because it may have been deleted after
    // the lookup above.
    if (!KeyExists(*hive, id)) return NotFound("key " + root->path);
    bool created = false;
    for (const std::string& name : names) {
        std::int64_t child = FindChild(*hive, id, name);
        // After the loop, created tells about the last name only. For "A\B" where A exists and B
        // does not, created ends true and the disposition is REG_CREATED_NEW_KEY. If another
        // connection made every key meanwhile, it is REG_OPENED_EXISTING_KEY.
        created = child == 0;
        // KEY_CREATE_SUB_KEY is required on the parent handle only when a row must be inserted.
        // Every key made on the way gets the same class.
        if (created && !(root->access & KEY_CREATE_SUB_KEY))
            return Denied(root, *hive, "create subkeys");
        if (created) child = CreateChild(*hive, id, name, keyClass);
        if (child == 0) return Fail(ERROR_ACCESS_DENIED, hive->FailureText("creating key " + path));
        id = child;
    }
    if (!tx.Commit()) return Fail(ERROR_ACCESS_DENIED, hive->FailureText("creating key " + path));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(hive), root->hiveId, id, access, path);
    return Succeed();
}

LONG RegDeleteKey(HKEY key, const std::string& subKey) {
    if (!key || !IsValidHandle(key)) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    std::vector<std::string> names;
    std::string path = JoinPath(key->path, subKey);
    // An empty subkey is refused, so a handle cannot delete its own key through "".
    if (!SplitKeyPath(subKey, &names) || names.empty())
        return Fail(ERROR_INVALID_PARAMETER, "no subkey named to delete below " + key->path);
    std::unique_ptr<Hive> temporary;
    LONG rc = ERROR_SUCCESS;
    Hive* hive = HiveFor(key, &temporary, &rc);
    if (!hive) return rc;
    // The mutex serialises calls that share a handle's connection.
    std::lock_guard lock(hive->mutex());
    if (hive->readOnly()) return Denied(key, *hive, "delete key " + path);
    // The lookup, the child check and both deletes share one transaction, so the checks and the
    // deletes see the same rows.
    WriteTransaction tx(*hive);
    if (!tx.began()) return Fail(ERROR_ACCESS_DENIED, hive->FailureText("starting a write"));
    std::int64_t id = FindPath(*hive, key->keyId, names);
    if (id == 0) return NotFound("key " + path);
    if (HasChildren(*hive, id))
        return Fail(ERROR_KEY_HAS_CHILDREN, "key " + path + " has subkeys; delete them first");
    Statement values(hive->db(), "DELETE FROM vals WHERE key = ?1");
    Statement keys(hive->db(), "DELETE FROM keys WHERE id = ?1");
    // The key's values go before its row. The || chain stops at the first failure, and returning
    // then rolls the transaction back.
    if (values.Bind(1, id).Step() != SQLITE_DONE || keys.Bind(1, id).Step() != SQLITE_DONE ||
        !tx.Commit())
        return Fail(ERROR_ACCESS_DENIED, hive->FailureText("deleting key " + path));
    return Succeed();
}

LONG RegCloseKey(HKEY key) {
    // A null handle or a root handle is a successful no-op.
    if (!key || IsRoot(key)) return Succeed();
    {
        std::lock_guard lock(gHandlesMutex);
        // Erasing under the mutex decides which of two closes of the same handle deletes it: the
        // second finds nothing and gets ERROR_INVALID_HANDLE.
        if (gHandles.erase(key) == 0) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    }
    // Deleting the RegKey also closes the connection it owns.
    delete key;
    return Succeed();
}

LONG RegQueryClass(HKEY key, std::string* keyClass) {
    if (!key || !IsValidHandle(key)) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    if (!keyClass) return Fail(ERROR_INVALID_PARAMETER, "no place for the class");
    std::unique_ptr<Hive> temporary;
    LONG rc = ERROR_SUCCESS;
    Hive* hive = HiveFor(key, &temporary, &rc);
    if (!hive) return rc;
    std::lock_guard lock(hive->mutex());
    if (!(key->access & KEY_QUERY_VALUE)) return Denied(key, *hive, "query values");
    // A schemaless file holds only the implicit root key, whose class reads as empty.
    if (!hive->hasSchema() && key->keyId == kRootKeyId) {
        keyClass->clear();
        return Succeed();
    }
    Statement find(hive->db(), "SELECT class FROM keys WHERE id = ?1");
    // A key deleted through another handle yields no row and reads as not found.
    if (find.Bind(1, key->keyId).Step() != SQLITE_ROW) return NotFound("key " + key->path);
    *keyClass = find.Text(0);
    return Succeed();
}

LONG RegListSubKeys(HKEY key, std::vector<std::string>* names) {
    if (!key || !IsValidHandle(key)) return Fail(ERROR_INVALID_HANDLE, "invalid key handle");
    if (!names) return Fail(ERROR_INVALID_PARAMETER, "no place for the names");
    names->clear();
    std::unique_ptr<Hive> temporary;
    LONG rc = ERROR_SUCCESS;
    Hive* hive = HiveFor(key, &temporary, &rc);
    if (!hive) return rc;
    std::lock_guard lock(hive->mutex());
    if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return Denied(key, *hive, "list subkeys");
    // Existence is checked first, so a deleted key reports not found rather than an empty list. A
    // schemaless root then lists nothing.
    if (!KeyExists(*hive, key->keyId)) return NotFound("key " + key->path);
    if (!hive->hasSchema()) return Succeed();
    Statement list(hive->db(), "SELECT name FROM keys WHERE parent = ?1 ORDER BY name");
    list.Bind(1, key->keyId);
    int step;
    while ((step = list.Step()) == SQLITE_ROW) names->push_back(list.Text(0));
    // Any result other than SQLITE_DONE ends the walk with ERROR_BADDB; names may already hold
    // part of the list.
    if (step != SQLITE_DONE) return Fail(ERROR_BADDB, hive->FailureText("listing subkeys"));
    return Succeed();
}

}  // namespace plat
