/*
 * Probes the registry for versions 2.0, 3.0 and 4.0 in that order and returns the first with a
 * non-empty RootDir.
 */
#include "DelphiVersion.h"

#include "Product.h"
#include "RegStrings.h"

std::string DetectDelphiVersion() {
    for (const char* version : {"2.0", "3.0", "4.0"}) {
        if (!ReadRegString(std::string(product::kDelphiKeyBase) + version, "RootDir", "").empty())
            return version;
    }
    // Also reached when a key cannot be opened, since the empty default then counts as absent.
    return "5.0";
}
