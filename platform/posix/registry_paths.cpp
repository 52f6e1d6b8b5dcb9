// Registry stand-in: the textual names of root keys ("HKLM\SOFTWARE\...").

#include <strings.h>

#include "platform/registry.h"

namespace plat {

// Compares the text before the first backslash with the short and long root names, ignoring case.
// For example, "hklm\Software\X" gives HKEY_LOCAL_MACHINE with "Software\X", and a bare "HKCU"
// gives an empty subkey. An unknown head returns false and leaves both outputs untouched.
bool RegSplitPath(const std::string& path, HKEY* root, std::string* subKey) {
    struct Name {
        const char* text;
        HKEY root;
    };
    const Name names[] = {{"HKLM", HKEY_LOCAL_MACHINE},
                          {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                          {"HKCU", HKEY_CURRENT_USER},
                          {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}};
    size_t cut = path.find('\\');
    std::string head = path.substr(0, cut);
    for (const Name& name : names) {
        if (strcasecmp(head.c_str(), name.text) != 0) continue;
        if (root) *root = name.root;
        if (subKey) *subKey = cut == std::string::npos ? "" : path.substr(cut + 1);
        return true;
    }
    return false;
}

// Only the two root handles have a name; any other handle, opened keys included, gets "".
std::string RegRootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    return "";
}

}  // namespace plat
