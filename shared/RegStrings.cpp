#include "RegStrings.h"

#include <cstdint>
#include <cstring>

using namespace plat;

namespace {

// Room for a value name and for value data; the query states a capacity of 254 bytes, two less
// than the buffer, so at most 253 characters and their zero byte are read.
constexpr std::size_t kNameBufferSize = 256;
constexpr std::size_t kDataBufferSize = 256;
constexpr DWORD kDataCapacity = 254;

}  // namespace

std::string ReadRootRegString(HKEY root, const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultText) {
    HKEY key = nullptr;
    // Texts travel as zero-terminated strings, so each ends at a zero byte it may hold.
    if (RegOpenKeyEx(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return defaultText;
    // The name goes through a 256-byte zero-terminated buffer: a longer name is cut to 255
    // characters, and a name is read only up to a zero byte it holds.
    char name[kNameBufferSize] = {};
    std::strncpy(name, valueName.c_str(), kNameBufferSize - 1);
    std::uint8_t data[kDataBufferSize] = {};
    DWORD size = kDataCapacity;
    std::string result;
    if (RegQueryValueEx(key, name, nullptr, data, &size) == ERROR_SUCCESS) {
        const void* zero = std::memchr(data, 0, size);
        std::size_t length =
            zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - data) : size;
        result.assign(reinterpret_cast<const char*>(data), length);
    }
    RegCloseKey(key);
    return result;
}

bool WriteRootRegString(HKEY root, const std::string& keyPath, const std::string& valueName,
                        const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(root, keyPath.c_str(), "ZORL", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    // The stored text ends with its zero byte: c_str() supplies it.
    bool ok = RegSetValueEx(key, valueName.c_str(), REG_SZ,
                            reinterpret_cast<const std::uint8_t*>(text.c_str()),
                            DWORD(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::string ReadRegString(const std::string& keyPath, const std::string& valueName,
                          const std::string& defaultText) {
    return ReadRootRegString(HKEY_LOCAL_MACHINE, keyPath, valueName, defaultText);
}

bool WriteRegString(const std::string& keyPath, const std::string& valueName,
                    const std::string& text) {
    return WriteRootRegString(HKEY_LOCAL_MACHINE, keyPath, valueName, text);
}

std::string ReadUserRegString(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultText) {
    return ReadRootRegString(HKEY_CURRENT_USER, keyPath, valueName, defaultText);
}

bool WriteUserRegString(const std::string& keyPath, const std::string& valueName,
                        const std::string& text) {
    return WriteRootRegString(HKEY_CURRENT_USER, keyPath, valueName, text);
}
