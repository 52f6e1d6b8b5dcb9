// The prefix: the folder that stands for the machine, and its first-use initialisation.

#include "platform/prefix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/registry.h"

namespace plat {
namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kProgramFilesValue = "ProgramFilesDir";

std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDir() {
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The prefix path from the environment, without touching the disk.
std::string PrefixPathFromEnv() {
    std::string path = NonEmptyEnv("TELLWICK_PREFIX");
    if (path.empty()) {
        std::string data = NonEmptyEnv("XDG_DATA_HOME");
        if (data.empty()) data = HomeDir() + "/.local/share";
        path = data + "/tellwick";
    }
    // A relative prefix would move with the current folder; pin it once here.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal().string();
    return StripTrailingSlashes(path);
}

// Creates one folder; an existing folder is success, so racing processes both succeed.
bool MakeFolder(const std::string& path, mode_t mode, std::string* error) {
    if (mkdir(path.c_str(), mode) == 0) return true;
    struct stat st;
    if (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (error) *error = "cannot create folder " + path + ": " + std::strerror(errno);
    return false;
}

// Creates path and every missing folder above it.
bool MakeFolders(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (error) *error = "cannot create folder " + path + ": " + ec.message();
    return false;
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

bool WriteAllFd(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, size -= size_t(n);
    }
    return true;
}

bool CopyToTemp(int in, const std::string& tmp, mode_t mode) {
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAllFd(out, buf, size_t(n))) {
            ok = false;
            break;
        }
    }
    ok = fchmod(out, mode & 07777) == 0 && ok;
    ok = close(out) == 0 && ok;
    return ok;
}

// Copies the notepad built beside the running program into the Windows folder when the prefix
// has none. The copy is written under a private name and linked into place, so a racing process
// never sees half a file and neither replaces the other's.
bool InstallNotepad(const std::string& windowsDir, std::string* error) {
    std::string dest = windowsDir + "/notepad.exe";
    struct stat st;
    if (lstat(dest.c_str(), &st) == 0) return true;
    std::string source = ProgramFolder() + "/notepad.exe";
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return true;  // nothing to install beside this program
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    std::string tmp = dest + ".tmp-" + std::to_string(getpid());
    ok = ok && CopyToTemp(in, tmp, st.st_mode);
    close(in);
    if (ok && link(tmp.c_str(), dest.c_str()) != 0 && errno != EEXIST) ok = false;
    unlink(tmp.c_str());
    if (!ok && error)
        *error = "cannot copy " + source + " to " + dest + ": " + std::strerror(errno);
    return ok;
}

// Names the program-files folder in the machine hive unless a value is already there.
bool WriteProgramFilesDir(const std::string& folder, std::string* error) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        LONG rc = RegQueryValueEx(key, kProgramFilesValue, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS) return true;
    }
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "", REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueEx(key, kProgramFilesValue, REG_SZ,
                           reinterpret_cast<const std::uint8_t*>(folder.c_str()),
                           DWORD(folder.size() + 1));
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS && error) *error = RegLastErrorText();
    return rc == ERROR_SUCCESS;
}

bool InitPrefixAt(const std::string& prefix, std::string* error) {
    std::string drive = prefix + "/drive_c";
    std::string windows = drive + "/windows";
    std::string programFiles = drive + "/Program Files";
    if (!MakeFolders(prefix, error) || !MakeFolder(drive, 0755, error) ||
        !MakeFolder(windows, 0755, error) || !MakeFolder(programFiles, 0755, error) ||
        !MakeFolder(prefix + "/winstation", 0700, error))
        return false;
    bool ok = InstallNotepad(windows, error);
    return WriteProgramFilesDir(programFiles, ok ? error : nullptr) && ok;
}

// Set while this thread initialises a prefix: the registry asks for the prefix while
// InitPrefix writes through it, and that inner call must not start another initialisation.
thread_local bool tInitialising = false;

void EnsureInitialised(const std::string& prefix) {
    if (tInitialising) return;
    static std::mutex mutex;
    static std::set<std::string> done;
    std::lock_guard lock(mutex);
    if (done.count(prefix)) return;
    tInitialising = true;
    InitPrefixAt(prefix, nullptr);  // a prefix that cannot be completed is still used as it is
    tInitialising = false;
    done.insert(prefix);
}

}  // namespace

std::string PrefixDir() {
    std::string prefix = PrefixPathFromEnv();
    EnsureInitialised(prefix);
    return prefix;
}

bool InitPrefix(std::string* error) {
    bool outer = !tInitialising;
    tInitialising = true;
    bool ok = InitPrefixAt(PrefixPathFromEnv(), error);
    if (outer) tInitialising = false;
    return ok;
}

std::string SystemDrive() {
    return PrefixDir() + "/drive_c";
}

std::string WindowsDir() {
    return SystemDrive() + "/windows";
}

std::string DefaultProgramFilesDir() {
    return SystemDrive() + "/Program Files";
}

std::string WindowStationDir() {
    std::string prefix = PrefixDir();
    std::string dir = prefix + "/winstation";
    MakeFolders(prefix, nullptr);
    MakeFolder(dir, 0700, nullptr);
    return dir;
}

}  // namespace plat
