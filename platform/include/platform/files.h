#pragma once
// Stand-ins for the file and folder services of the original platform (kernel32 and the class
// library's file streams). Paths are native Linux paths.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The error that the class library's file streams raise; what() is the whole message, e.g.
// "Cannot open file /x/log.txt".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens path for reading with an exclusive advisory lock held while reading, reads it whole and
// closes it. Throws FileError "Cannot open file %s" when it cannot be opened or another process
// holds it locked. A file larger than maxBytes is not read: throws FileTooLarge.
class FileTooLarge : public FileError {
public:
    using FileError::FileError;
};
std::string ReadFileExclusive(const std::string& path, std::uint64_t maxBytes);

// Creates path, or empties it, with an exclusive advisory lock taken before emptying, writes data
// and closes it.
// Throws FileError "Cannot create file %s" when it cannot be created or replaced (read-only
// file, missing folder, locked by another process); an existing file then keeps its content.
// Throws FileError "Stream write error" when writing fails part way.
void WriteFileExclusive(const std::string& path, std::string_view data);

// Opens an existing file for writing with exclusive access and closes it at once, unchanged.
bool CanOpenForWriteExclusive(const std::string& path);
// Creates path empty, for reading and writing with exclusive access, and closes it. Fails when
// the file exists or cannot be made.
bool CreateEmptyExclusive(const std::string& path);

// FileExists of the class library: true only for files (a folder does not count).
bool FileExists(const std::string& path);
// True only for folders.
bool DirectoryExists(const std::string& path);

// Stands in for CopyFileA: copies bytes, mode and modification time. failIfExists as the
// original. Fails for a missing source, a source another process holds exclusively, and a
// destination that is read-only, a folder, or held by another process. The copy replaces the
// destination only when it is whole: after a failure no half-written file remains and an existing
// destination is unchanged.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// FileAge of the class library: the file's modification time as a signed 32-bit DOS date-time
// in local time; -1 when the file does not exist.
std::int32_t FileAge(const std::string& path);

// Stands in for CreateDirectoryA: creates one folder level.
bool CreateDirectory(const std::string& path);

// Stands in for DeleteFileA. A file whose mode has no write bit at all is read-only: deleting it
// fails, also for root. A file in use cannot be deleted either: one that another process holds
// locked (see the exclusive opens above) or runs as its program. Folders are not deleted.
bool DeleteFile(const std::string& path);

// Read-only attribute: true when the file's mode has no write bit at all.
bool IsReadOnly(const std::string& path);

// Stands in for FindFirstFileA/FindNextFileA over "<dir>/*": every entry including "." and "..".
struct DirEntry {
    std::string name;
    bool isDirectory = false;
    bool readOnly = false;
};
bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries);

// Stands in for RemoveDirectoryA: removes an empty folder.
bool RemoveDirectory(const std::string& path);

// Full path of the running program (ParamStr(0) / GetModuleFileNameA).
std::string ProgramPath();

}  // namespace plat
