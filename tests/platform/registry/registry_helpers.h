/*
 * Wraps the plat registry calls in value-level helpers for the tests. Put creates the key path
 * with full access and stores one value. Get opens the key for querying and reads a value in two
 * calls, size first and then data. KeyExists tries an open for reading, and BytesOf turns text
 * into raw value bytes. Each helper closes any handle it opened and returns the code of the first
 * call that failed.
 */
#pragma once
// Small helpers for the registry tests: raw value access through the platform calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace regtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const std::string& text, bool withZero = false) {
    Bytes bytes(text.begin(), text.end());
    // With withZero set, a trailing zero byte is added, so BytesOf("ab", true) is the three bytes
    // 'a', 'b', 0: the form a REG_SZ value takes when it is stored with its terminator.
    if (withZero) bytes.push_back(0);
    return bytes;
}

// Creates root\path and stores one value; returns the last error code.
inline plat::LONG Put(plat::HKEY root, const std::string& path, const std::string& name,
                      plat::DWORD type, const Bytes& data) {
    plat::HKEY key = nullptr;
    plat::LONG rc = plat::RegCreateKeyEx(root, path, "", plat::REG_OPTION_NON_VOLATILE,
                                         plat::KEY_ALL_ACCESS, &key, nullptr);
    if (rc != plat::ERROR_SUCCESS) return rc;
    rc = plat::RegSetValueEx(key, name, type, data.data(), plat::DWORD(data.size()));
    plat::RegCloseKey(key);
    return rc;
}

struct Got {
    plat::LONG rc = -1;
    plat::DWORD type = 0;
    Bytes data;
};

// Reads one value whole (its size first, then the data).
inline Got Get(plat::HKEY root, const std::string& path, const std::string& name) {
    Got got;
    plat::HKEY key = nullptr;
    got.rc = plat::RegOpenKeyEx(root, path, 0, plat::KEY_QUERY_VALUE, &key);
    if (got.rc != plat::ERROR_SUCCESS) return got;
    plat::DWORD size = 0;
    got.rc = plat::RegQueryValueEx(key, name, &got.type, nullptr, &size);
    if (got.rc == plat::ERROR_SUCCESS) {
        got.data.resize(size);
        got.rc = plat::RegQueryValueEx(key, name, &got.type, got.data.data(), &size);
        // Shrinks the buffer to the size the second query reports, in case that is smaller than
        // the size the first query gave.
        got.data.resize(size);
    }
    plat::RegCloseKey(key);
    return got;
}

inline bool KeyExists(plat::HKEY root, const std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(root, path, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
        return false;
    plat::RegCloseKey(key);
    return true;
}

}  // namespace regtest
