// Fixed folders and folder calls on Linux: the XDG folders for settings and
// packages, the executable's folder, the temporary folder, listing and stat.
#pragma once

#include <kiv/kiv_export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::plat {

// The application's settings folder: $XDG_CONFIG_HOME/Kiv (~/.config/Kiv).
KIV_EXPORT std::string folder_user_config();
// The application's data folder: $XDG_DATA_HOME/Kiv (~/.local/share/Kiv).
KIV_EXPORT std::string folder_user_data();
// The user's documents folder ($XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR in
// the user-dirs file of $XDG_CONFIG_HOME or ~/.config, else ~/Documents),
// empty when missing.
KIV_EXPORT std::string folder_user_documents();
// The user's desktop, the same way with XDG_DESKTOP_DIR and ~/Desktop.
KIV_EXPORT std::string folder_user_desktop();
// The shared data folder of every user (/usr/share/Kiv or $XDG_DATA_DIRS), empty when missing.
std::string folder_shared_data();
// The first existing folder of $XDG_DATA_DIRS (/usr/local/share, /usr/share), empty when none.
std::string folder_shared_base();
// The user's home folder ($HOME).
std::string folder_home();
// The running program's full file name, and its folder; empty when it
// cannot be read.
KIV_EXPORT std::string file_executable();
KIV_EXPORT std::string folder_executable();
// $TMPDIR, else /tmp.
KIV_EXPORT std::string folder_temp();

struct FileStat {
    bool exists = false;
    bool is_dir = false;
    uint64_t size = 0;
    int64_t mtime = 0;  // seconds since 1970
    int64_t mtime_ns = 0;  // nanoseconds since 1970
};
FileStat file_stat(const std::string &path);
// Makes a folder and its missing parents: true when it exists afterwards.
bool folder_make(const std::string &path);
struct DirEntry {
    std::string name;
    bool is_dir = false;
    uint64_t size = 0;
    int64_t mtime = 0;
};
// Entries of a folder sorted by name, without "." names; false when it cannot be read.
bool folder_list(const std::string &path, std::vector<DirEntry> *out);
// The canonical absolute name (symbolic links resolved), empty when missing.
std::string path_real(const std::string &path);
// The current working folder.
std::string folder_current();
bool file_remove(const std::string &path);
bool file_rename(const std::string &from, const std::string &to);
// Renames, never replacing an existing entry: false when `to` exists.
bool file_rename_noreplace(const std::string &from, const std::string &to);
bool file_copy(const std::string &from, const std::string &to);
// Sets the modification time (seconds since 1970) of a file or folder.
bool file_set_mtime(const std::string &path, int64_t mtime);
// The file a save of path replaces: path itself, or the end of its chain of
// symbolic links (relative links read from their own folder), so that the
// links keep naming the saved file; empty for a loop.
std::string file_save_target(const std::string &path);
// Gives `to` the permission bits of `like`: true, also when there is no `like`.
bool file_keep_mode(const std::string &like, const std::string &to);
// Flushes a file or a folder to the disk (fsync).
bool file_sync(const std::string &path);
// True when the name is an existing entry that is not a symbolic link to elsewhere.
bool entry_is_link(const std::string &path);
// Removes a folder only when it is empty (nothing hidden either): true when removed.
KIV_EXPORT bool folder_remove_empty(const std::string &path);
// Removes a folder with everything in it, never following symbolic links.
bool folder_remove_tree(const std::string &path);
// Copies a folder with everything in it into a new folder `to` (which must
// not exist yet and must not lie inside `from`); symbolic links are copied as links.
bool folder_copy_tree(const std::string &from, const std::string &to);
// A new empty file in folder named prefix, six random characters and suffix,
// made so that no other file or link of that name can be taken over (only
// this user may read it): its full name, empty when it cannot be made.
std::string file_make_unique(const std::string &folder, const std::string &prefix, const std::string &suffix);
// A folder only this user owns and enters, not a link.
KIV_EXPORT bool folder_is_private(const std::string &dir);
// $XDG_RUNTIME_DIR when it is a private folder of ours, else $TMPDIR or /tmp.
KIV_EXPORT std::string folder_runtime();
// Makes a folder of mode 0700 or takes the one there: false when the name is
// a link, another user's folder, or open to others.
KIV_EXPORT bool folder_make_private(const std::string &dir);
// An exclusive lock held on a lock file (made when missing, never through a
// link): its descriptor, -1 when another holds it or it cannot be made.
KIV_EXPORT int file_lock_exclusive(const std::string &path);
KIV_EXPORT void file_unlock(int fd);
// Writes the bytes to a new file beside path and renames it over path, so a
// file that is mapped (a loaded module) keeps its old bytes: false on failure,
// with nothing left behind.
KIV_EXPORT bool file_write_replace(const std::string &path, const void *data, size_t size);
// The handle dlopen gives for the loaded module that holds an address, or
// null. It stays valid while the module is loaded.
void *module_containing(const void *address);

}  // namespace kiv::plat
