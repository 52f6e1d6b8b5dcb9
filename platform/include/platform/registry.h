#pragma once
// Stand-in for the registry (advapi32 Reg* functions): one SQLite file per root key in the prefix
// (HKEY_LOCAL_MACHINE -> <prefix>/system.reg.db, HKEY_CURRENT_USER -> <prefix>/user.reg.db).
// Keys form a tree; key and value names compare without regard to ASCII letter case; values keep
// type and raw bytes; keys keep their class string. Key paths use '\' as separator.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using REGSAM = std::uint32_t;

// Error codes, with the original's numbers.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;      // key or value absent
constexpr LONG ERROR_ACCESS_DENIED = 5;       // access right missing, hive read-only
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;         // data larger than the stated capacity
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;            // hive file is not a database / cannot be opened
constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// An open key. Root keys are predefined handles that never need closing.
struct RegKey;
using HKEY = RegKey*;
extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_CURRENT_USER;

// Stands in for RegOpenKeyExA: opens an existing key below root; never creates one.
// An empty subKey opens the root itself.
LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD options, REGSAM access,
                  HKEY* result);

// Stands in for RegCreateKeyExA: opens subKey, creating it and every missing key on its path with
// the class string keyClass. *disposition (may be null) tells whether it was created.
LONG RegCreateKeyEx(HKEY root, const std::string& subKey, const std::string& keyClass,
                    DWORD options, REGSAM access, HKEY* result, DWORD* disposition);

// Stands in for RegQueryValueExA. data may be null to ask for the size; *size is the capacity in
// and the data's byte count out; a value larger than the capacity gives ERROR_MORE_DATA.
// type may be null.
LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data,
                     DWORD* size);

// Stands in for RegSetValueExA: stores size bytes of data with the given type.
LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data,
                   DWORD size);

// Stands in for RegDeleteValueA.
LONG RegDeleteValue(HKEY key, const std::string& name);

// Stands in for RegDeleteKeyA: deletes subKey below key; fails with ERROR_KEY_HAS_CHILDREN when
// it has subkeys, as the original does on its NT line.
LONG RegDeleteKey(HKEY key, const std::string& subKey);

// Stands in for RegCloseKey. Closing a root handle or null is harmless.
LONG RegCloseKey(HKEY key);

// Enumeration, for tools (the original's RegEnumValueA / RegEnumKeyExA in one call each).
struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};
LONG RegListValues(HKEY key, std::vector<RegValue>* values);
LONG RegListSubKeys(HKEY key, std::vector<std::string>* names);
// The key's class string as given when it was created.
LONG RegQueryClass(HKEY key, std::string* keyClass);

// A sentence describing the last failure of a registry call on this thread, naming the hive file
// where a file is at fault ("registry file /x/system.reg.db is not a database: ..."). Empty
// when the last call succeeded.
std::string RegLastErrorText();

// Parses "HKLM\..." / "HKEY_LOCAL_MACHINE\..." / "HKCU\..." / "HKEY_CURRENT_USER\...".
// Returns false when the root is unknown.
bool RegSplitPath(const std::string& path, HKEY* root, std::string* subKey);
// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
std::string RegRootName(HKEY root);

}  // namespace plat
