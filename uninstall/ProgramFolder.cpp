#include "ProgramFolder.h"

#include <vector>

#include "InstallFiles.h"
#include "platform/files.h"

namespace {

bool IsAbsoluteFolder(const std::string& folder) {
    return !folder.empty() && folder[0] == '/';
}

// The name of the viewer's log file when it lies directly inside folder, else empty text.
std::string LogFileNameIn(const std::string& folder, const std::string& logFile) {
    if (FolderPart(logFile) != folder) return {};
    return logFile.substr(folder.size());
}

bool IsInstalledFile(const std::string& name, const std::string& logName) {
    return product::IsProgramFolderFile(name) || (!logName.empty() && name == logName);
}

}  // namespace

std::string FolderPart(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void SweepProgramFolder(const std::string& programFolder, const std::string& logFile) {
    if (!IsAbsoluteFolder(programFolder)) return;
    const std::string logName = LogFileNameIn(programFolder, logFile);
    std::vector<plat::DirEntry> entries;
    if (plat::ListDirectory(programFolder, &entries)) {
        for (const plat::DirEntry& entry : entries) {
            if (entry.isDirectory || !IsInstalledFile(entry.name, logName)) continue;
            // Fails, and is ignored, for read-only files and files in use, such as a running
            // viewer's or this program's own file.
            plat::DeleteFile(programFolder + entry.name);
        }
    }
    plat::RemoveDirectory(programFolder);  // fails, and is ignored, unless the folder is empty
}
