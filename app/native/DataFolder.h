#pragma once

#include <functional>
#include <string>

#include "app/Assets.h"

namespace app {

/// The folders on disk the native program works with: the data folder, which holds the
/// device storage, and the assets folder, which holds the shipped files.
class DataFolder {
public:
    /// $XDG_DATA_HOME/tamber, else $HOME/.local/share/tamber; throws std::runtime_error when
    /// neither variable is set.
    static std::string Default();
    /// `flag` when given, else Default().
    static std::string Choose(const std::string& flag);
    /// Creates the folder (and its parents) if needed and checks that it is a writable folder;
    /// throws std::runtime_error naming it otherwise.
    static void Prepare(const std::string& dir);
    /// The device storage file of a data folder.
    static std::string PrefsPath(const std::string& dir);

    /// One game per data folder: an advisory lock on the folder itself (and on DIR/run.lock,
    /// the label naming the holder's pid, which older builds lock), held while the object
    /// lives and released by the kernel when the process dies however it dies.
    class Lock {
    public:
        /// Receives what to do about a label that cannot be written; the lock holds regardless.
        using Warn = std::function<void(const std::string&)>;
        /// Takes the lock; throws std::runtime_error naming the holder's pid when another
        /// process holds it. run.lock is opened without following a link.
        explicit Lock(const std::string& dir, const Warn& warn = {});
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        void Release();

        int folderFd_ = -1;  // holds the lock
        int labelFd_ = -1;   // run.lock, when it is a regular file we could open
    };

    /// The assets folder: `flag` when given, else $TAMBER_ASSETS, else the source tree's
    /// assets/ when it exists, else ../share/tamber/assets next to the program.
    static std::string AssetsFolder(const std::string& flag, const std::string& executablePath);
    /// AssetsFolder(), checked to be a folder: a usage error naming --assets when the flag gave
    /// it, else a std::runtime_error naming where it was looked for.
    static std::string ExistingAssetsFolder(const std::string& flag, const std::string& executablePath);
    /// Reads assets from a folder on disk.
    static AssetSource FolderAssets(const std::string& dir);
};

}  // namespace app
