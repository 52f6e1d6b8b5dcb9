/*
 * Carries out the four commands of the registry tool on top of the platform registry calls. Each
 * command first turns the key text into a root, a path and a display name with ParseKey, so
 * malformed input fails before any key is opened or changed. Keys are opened through OpenKey,
 * which closes them on every exit, and each failing call becomes a ToolError through
 * ThrowRegistryError. Export and DeleteTree walk the tree recursively, reading a key's subkey
 * names and closing it before visiting the children.
 */
#include "RegCommands.h"

#include <sstream>
#include <vector>

#include "RegFormat.h"
#include "platform/registry.h"

using namespace plat;

namespace regtool {
namespace {

// A key named on the command line: its root, the path below it and the name to show.
struct KeyName {
    HKEY root = nullptr;
    std::string sub;
    std::string display;
};

KeyName ParseKey(const std::string& text) {
    KeyName key;
    // A root that RegSplitPath does not recognise is bad input, exit code 2.
    if (!RegSplitPath(text, &key.root, &key.sub))
        throw ToolError(kExitUsage, "unknown root key in \"" + text +
                                        "\": the key must start with HKLM\\ or HKCU\\");
    while (!key.sub.empty() && key.sub.back() == '\\') key.sub.pop_back();
    // Trailing backslashes were stripped first, so "HKLM\SOFTWARE\" names SOFTWARE while "HKLM\"
    // alone is rejected here.
    if (key.sub.empty())
        throw ToolError(kExitUsage, "empty key path in \"" + text +
                                        "\": name a key below the root, e.g. HKLM\\SOFTWARE\\Test");
    // A leading or doubled backslash would give a key with an empty name, as in "HKLM\A\\B".
    if (key.sub.front() == '\\' || key.sub.find("\\\\") != std::string::npos)
        throw ToolError(kExitUsage,
                        "key path \"" + text + "\" has an empty name between backslashes");
    // The display name is rebuilt from the root's own name, not copied from the user's text.
    key.display = RegRootName(key.root) + "\\" + key.sub;
    return key;
}

// Failure of a registry call: plainly "does not exist" for an absent key, else the registry's
// own sentence (a read-only or damaged hive file).
[[noreturn]] void ThrowRegistryError(LONG rc, const std::string& what) {
    if (rc == ERROR_FILE_NOT_FOUND) throw ToolError(kExitMissing, what + " does not exist");
    std::string text = RegLastErrorText();
    // Either way the exit code is kExitMissing; without a registry sentence the message carries
    // the numeric code.
    throw ToolError(kExitMissing, text.empty() ? what + ": error " + std::to_string(rc) : text);
}

// An open key, closed when the object dies.
class OpenKey {
public:
    // Throws from the constructor, so an OpenKey exists only for a key that opened and the
    // destructor never closes a failed handle; copying is deleted so the handle is closed once.
    OpenKey(HKEY root, const std::string& sub, REGSAM access, const std::string& display) {
        LONG rc = RegOpenKeyEx(root, sub, 0, access, &key_);
        if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + display);
    }
    ~OpenKey() { RegCloseKey(key_); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::string ValueWhat(const std::string& value, const KeyName& key) {
    return "value \"" + value + "\" in " + key.display;
}

std::vector<std::string> SubKeys(HKEY key, const std::string& display) {
    std::vector<std::string> names;
    LONG rc = RegListSubKeys(key, &names);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + display);
    return names;
}

void ExportKey(HKEY root, const std::string& sub, const std::string& display, std::ostream& out) {
    std::vector<RegValue> values;
    std::vector<std::string> subKeys;
    {
        // The key is open only within this block, so it is closed before the recursion below and
        // open handles do not grow with the depth of the tree.
        OpenKey key(root, sub, KEY_READ, display);
        LONG rc = RegListValues(key.get(), &values);
        if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + display);
        subKeys = SubKeys(key.get(), display);
    }
    // Each key gives its bracketed header, one line per value and a blank line, and its children
    // follow in listed order, so the output is depth-first.
    out << "[" << display << "]\n";
    for (const RegValue& value : values) out << Regedit4Line(value) << "\n";
    out << "\n";
    for (const std::string& name : subKeys) {
        // For a whole-root export sub is empty and the child's path is its bare name, with no
        // leading backslash.
        std::string child = sub.empty() ? name : sub + "\\" + name;
        ExportKey(root, child, display + "\\" + name, out);
    }
}

// Deletes sub and everything below it, deepest keys first.
void DeleteTree(HKEY root, const std::string& sub, const std::string& display) {
    std::vector<std::string> children;
    {
        // Child names are read and the key closed before the recursion deletes the children and
        // then the key itself.
        OpenKey key(root, sub, KEY_READ, display);
        children = SubKeys(key.get(), display);
    }
    for (const std::string& name : children)
        DeleteTree(root, sub + "\\" + name, display + "\\" + name);
    LONG rc = RegDeleteKey(root, sub);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + display);
}

}  // namespace

void Query(const std::string& keyText, const std::optional<std::string>& value, std::ostream& out) {
    KeyName name = ParseKey(keyText);
    OpenKey key(name.root, name.sub, KEY_READ, name.display);
    if (value) {
        // Asks for the size, then the data; a value that grew in between is asked for again.
        for (;;) {
            DWORD type = REG_NONE, size = 0;
            LONG rc = RegQueryValueEx(key.get(), *value, &type, nullptr, &size);
            if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, ValueWhat(*value, name));
            std::vector<std::uint8_t> data(size);
            rc = RegQueryValueEx(key.get(), *value, &type, data.data(), &size);
            // ERROR_MORE_DATA means the value grew past the size just read; the loop asks for the
            // size again instead of failing.
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, ValueWhat(*value, name));
            // size now holds what was actually written, which may be less than the buffer.
            data.resize(size);
            out << DataText(type, data) << "\n";
            return;
        }
    }
    std::vector<RegValue> values;
    LONG rc = RegListValues(key.get(), &values);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + name.display);
    // Without a value name each value prints as name, type and data separated by tabs, then each
    // subkey as its full path.
    for (const RegValue& v : values)
        out << v.name << "\t" << TypeName(v.type) << "\t" << DataText(v.type, v.data) << "\n";
    for (const std::string& sub : SubKeys(key.get(), name.display))
        out << name.display << "\\" << sub << "\n";
}

void Add(const std::string& keyText, const std::string& value, const std::string& data,
         const std::string& type) {
    KeyName name = ParseKey(keyText);
    DWORD regType = REG_NONE;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The data is checked before the key is created, so bad data leaves the registry untouched.
    if (!ParseData(type, data, &regType, &bytes, &error)) throw ToolError(kExitUsage, error);
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(name.root, name.sub, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key,
                             nullptr);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, "key " + name.display);
    rc = RegSetValueEx(key, value, regType, bytes.data(), DWORD(bytes.size()));
    // The key is closed before the result is checked, so a failed write does not leave it open.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, ValueWhat(value, name));
}

void Delete(const std::string& keyText, const std::optional<std::string>& value) {
    KeyName name = ParseKey(keyText);
    if (!value) {
        // Without a value name the key and its whole subtree are deleted; sub is never empty here
        // because ParseKey rejects that.
        DeleteTree(name.root, name.sub, name.display);
        return;
    }
    // Removing a value needs only KEY_SET_VALUE access.
    OpenKey key(name.root, name.sub, KEY_SET_VALUE, name.display);
    LONG rc = RegDeleteValue(key.get(), *value);
    if (rc != ERROR_SUCCESS) ThrowRegistryError(rc, ValueWhat(*value, name));
}

void Export(const std::optional<std::string>& keyText, std::ostream& out) {
    std::vector<KeyName> keys;
    if (keyText) {
        keys.push_back(ParseKey(*keyText));
    } else {
        // With no key given, both roots are exported whole, each with an empty path.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            keys.push_back(KeyName{root, "", RegRootName(root)});
    }
    // Collected whole first, so that a failure part way prints nothing but the error.
    std::ostringstream text;
    text << "REGEDIT4\n\n";
    for (const KeyName& key : keys) ExportKey(key.root, key.sub, key.display, text);
    out << text.str();
}

}  // namespace regtool
