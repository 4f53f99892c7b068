/*
 * Works out where the program's data and assets live, from a flag, then environment variables,
 * then fixed fallbacks, and throws when a place cannot be used. The functions keep no state, so
 * the caller passes the chosen folder on: Choose first, then Prepare, then Lock, which can create
 * run.lock only in a folder that exists. A Lock object owns one file descriptor, and the lock
 * lasts as long as that stays open.
 */
#include "app/native/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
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

// An unset variable and an empty one both give the empty string, so callers move on to their next
// choice in either case.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// The running program's file; /proc/self/exe is exact where argv[0] may be a bare name.
fs::path ExecutableFile(const std::string& executablePath) {
    // The error code keeps a failed read of the link from throwing; the path passed in is used
    // instead.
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
    if (error) throw std::runtime_error("cannot create the data folder " + dir + ": " + error.message());
    if (!fs::is_directory(dir, error)) throw std::runtime_error("the data folder " + dir + " is not a folder");
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("the data folder " + dir + " is not writable");
}

std::string DataFolder::PrefsPath(const std::string& dir) { return (fs::path(dir) / "prefs.sqlite").string(); }

DataFolder::Lock::Lock(const std::string& dir) {
    std::string path = (fs::path(dir) / "run.lock").string();
    // O_TRUNC is left out because the file may hold the pid of a running holder, which is read
    // below. O_CLOEXEC keeps a program executed from this one from inheriting the descriptor, and
    // the lock with it.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved before pread and close can overwrite errno. The close is done by hand, as a
        // constructor that throws gets no destructor call.
        int error = errno;
        char holder[32] = {};
        ssize_t n = ::pread(fd_, holder, sizeof holder - 1, 0);
        std::string pid = n > 0 ? std::string(holder, static_cast<size_t>(n)) : std::string();
        // For an empty or blank text the search gives npos, and npos + 1 is 0, so everything is
        // erased and the message names no pid.
        pid.erase(pid.find_last_not_of(" \n") + 1);
        ::close(fd_);
        fd_ = -1;
        if (error != EWOULDBLOCK) throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
        throw std::runtime_error("the data folder " + dir + " is in use by another tamber" +
                                 (pid.empty() ? std::string() : " (pid " + pid + ")") +
                                 "; one game runs per data folder");
    }
    // The holder's pid, for the message a second program prints.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Without the truncation, 99 written over 12345 would leave a stray 45 on a second line. A
    // failed write is ignored, since the pid only serves the message.
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

DataFolder::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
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
    // For /usr/bin/tamber this gives /usr/share/tamber/assets; whether it exists is not checked
    // here.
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
    // The folder name is captured by copy, so the reader may outlive the caller's string.
    return [dir](const std::string& relativePath) -> std::optional<std::string> {
        std::ifstream file(fs::path(dir) / relativePath, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        if (file.bad()) return std::nullopt;
        return text.str();
    };
}

}  // namespace app
