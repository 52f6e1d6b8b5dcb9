#pragma once
// Inside the registry stand-in: what a key handle holds, and helpers shared by registry*.cpp.

#include <memory>
#include <string>

#include "registry_hive.h"

namespace plat {

// An open key. A root handle has no connection of its own and opens one per call; any other
// handle keeps the connection it was opened with until it is closed.
struct RegKey {
    reg::HiveId hiveId;
    std::int64_t keyId;
    REGSAM access;
    bool root;
    std::string path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\...", for messages
    std::unique_ptr<reg::Hive> hive;
};

namespace reg {

bool IsRoot(HKEY key);
// True for the root handles and for keys opened and not yet closed.
bool IsValidHandle(HKEY key);
// The connection for key: its own, or a new one in *temporary for a root handle. Null on
// failure with *rc set.
Hive* HiveFor(HKEY key, std::unique_ptr<Hive>* temporary, LONG* rc);
// True when the key row id is still there (another handle may have deleted it).
bool KeyExists(Hive& hive, std::int64_t id);
LONG NotFound(const std::string& what);
// ERROR_ACCESS_DENIED, saying whether the hive is read-only or the handle lacks the right.
LONG Denied(HKEY key, const Hive& hive, const std::string& operation);

}  // namespace reg
}  // namespace plat
