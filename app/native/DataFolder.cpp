/*
 * Resolves the data and assets folders from a flag, then the environment, then a fixed fallback,
 * and keeps two processes out of one data folder. A caller chooses the data folder, prepares it,
 * then constructs the lock, which opens the folder but doesn't create it. The lock takes a flock
 * on the folder first and then on run.lock. Trouble writing the label only warns, while a lock
 * held elsewhere throws. Asset lookup ends in a function that reads files under the chosen folder
 * on each call.
 */
#include "app/native/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/native/CommandLine.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// An unset variable and one set to nothing both come back empty, so callers fall through to their
// next choice in either case.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// The running program's file; /proc/self/exe is exact where argv[0] may be a bare name.
fs::path ExecutableFile(const std::string& executablePath) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self;
    return fs::absolute(executablePath, error);
}

}  // namespace

std::string DataFolder::Default() {
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty()) return (fs::path(xdg) / "tamber").string();
    std::string home = Env("HOME");
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "tamber").string();
    throw std::runtime_error("no data folder: set --data, XDG_DATA_HOME or HOME");
}

std::string DataFolder::Choose(const std::string& flag) { return flag.empty() ? Default() : flag; }

void DataFolder::Prepare(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder already exists.
    if (error) throw std::runtime_error("cannot create the data folder " + dir + ": " + error.message());
    if (!fs::is_directory(dir, error)) throw std::runtime_error("the data folder " + dir + " is not a folder");
    // Creating files in a folder takes both write and search permission on it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("the data folder " + dir + " is not writable");
}

std::string DataFolder::PrefsPath(const std::string& dir) { return (fs::path(dir) / "prefs.sqlite").string(); }

namespace {

/// The pid noted in a lock's label, or empty; read without following a link.
std::string HolderPid(const std::string& labelPath) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = ::open(labelPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char holder[32] = {};
    const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    ::close(fd);
    std::string pid = n > 0 ? std::string(holder, static_cast<size_t>(n)) : std::string();
    // "4182\n" becomes "4182"; for text of only blanks npos + 1 is 0, so everything is erased.
    pid.erase(pid.find_last_not_of(" \n") + 1);
    // Anything but digits gives an empty pid, so the error message never quotes other file
    // contents.
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

[[noreturn]] void ThrowInUse(const std::string& dir, const std::string& pid) {
    throw std::runtime_error("the data folder " + dir + " is in use by another tamber" +
                             (pid.empty() ? std::string() : " (pid " + pid + ")") +
                             "; one game runs per data folder");
}

/// What to do about a label that cannot be written, in one line.
std::string LabelAdvice(const std::string& path, int error) {
    // lstat looks at the link itself, where stat would report its target.
    struct stat file {};
    if (::lstat(path.c_str(), &file) == 0 && S_ISLNK(file.st_mode))
        return path +
               " is a symbolic link; it and its target are left alone, so no pid is noted; remove the link";
    if (::lstat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode))
        return path + " is a folder, so no pid is noted; remove it (rmdir " + path + ")";
    return "cannot write " + path + " (" + std::strerror(error) +
           "), so no pid is noted; make it writable or remove it";
}

}  // namespace

DataFolder::Lock::Lock(const std::string& dir, const Warn& warn) {
    // The lock is held on the folder itself: a file in it can be deleted or replaced under a
    // running game, the folder it runs in cannot.
    folderFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0)
        throw std::runtime_error("cannot open the data folder " + dir + ": " + std::strerror(errno));
    const std::string path = (fs::path(dir) / "run.lock").string();
    // A flock belongs to the open file description, so a second Lock on this folder conflicts even
    // within one process. LOCK_NB makes it fail at once instead of waiting.
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(folderFd_);
        folderFd_ = -1;
        if (error != EWOULDBLOCK)
            throw std::runtime_error("cannot lock the data folder " + dir + ": " + std::strerror(error));
        ThrowInUse(dir, HolderPid(path));
    }
    // run.lock is the label naming the holder, and the lock older builds take: held too, so
    // that an older build and this one never share the folder either.
    labelFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (labelFd_ < 0) {
        if (warn) warn(LabelAdvice(path, errno));
        return;
    }
    struct stat label {};
    // The open also succeeds on things such as a FIFO, so the type is checked before anything is
    // written.
    if (::fstat(labelFd_, &label) != 0 || !S_ISREG(label.st_mode)) {
        // Closes only the label; folderFd_ stays open, so the folder remains locked after this
        // return.
        Release();
        if (warn) warn(path + " is not a regular file, so no pid is noted; remove it");
        return;
    }
    if (::flock(labelFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string pid = HolderPid(path);
        Release();
        if (error == EWOULDBLOCK) ThrowInUse(dir, pid);
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
    }
    // The holder's pid, for the message a second program prints.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first matters when the new pid is shorter: "87\n" written over "51234\n" would
    // leave "87\n34\n", which HolderPid rejects.
    if (::ftruncate(labelFd_, 0) != 0 ||
        ::pwrite(labelFd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        if (warn) warn(LabelAdvice(path, errno));
    }
}

// Resetting to -1 makes a second call harmless, as when the destructor runs after the constructor
// released the label.
void DataFolder::Lock::Release() {
    if (labelFd_ >= 0) ::close(labelFd_);
    labelFd_ = -1;
}

DataFolder::Lock::~Lock() {
    Release();
    if (folderFd_ >= 0) ::close(folderFd_);
}

std::string DataFolder::AssetsFolder(const std::string& flag, const std::string& executablePath) {
    if (!flag.empty()) return flag;
    std::string env = Env("TAMBER_ASSETS");
    if (!env.empty()) return env;
    std::error_code error;
#ifdef TAMBER_SOURCE_DIR
    fs::path source = fs::path(TAMBER_SOURCE_DIR) / "assets";
    if (fs::is_directory(source, error)) return source.string();
#endif
    // A program at /opt/bin/tamber gives /opt/share/tamber/assets; the ".." is removed textually,
    // without touching the disk.
    return (ExecutableFile(executablePath).parent_path() / ".." / "share" / "tamber" / "assets")
        .lexically_normal()
        .string();
}

std::string DataFolder::ExistingAssetsFolder(const std::string& flag, const std::string& executablePath) {
    std::string dir = AssetsFolder(flag, executablePath);
    std::error_code error;
    if (fs::is_directory(dir, error)) return dir;
    if (!flag.empty()) throw UsageError("--assets " + dir + " is not a folder");
    throw std::runtime_error("no assets folder at " + dir + " (set --assets or TAMBER_ASSETS)");
}

AssetSource DataFolder::FolderAssets(const std::string& dir) {
    // The folder name is captured by value, so the returned source doesn't depend on the caller's
    // string.
    return [dir](const std::string& relativePath) -> std::optional<std::string> {
        std::ifstream file(fs::path(dir) / relativePath, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        // Tests the file, not `text`: inserting an empty file sets failbit on `text`, yet that
        // asset is a valid empty string.
        if (file.bad()) return std::nullopt;
        return text.str();
    };
}

}  // namespace app
