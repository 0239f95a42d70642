// A replacing write: a temporary file beside the final one, renamed over it
// only when every byte is written; see file_replace.h.
#include "files/file_replace.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_sysfile.h>

#include "kernel/builtin.h"
#include "platform/posix_folders.h"
#include "system/sysfile_text.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {
std::atomic<long> g_tempcounter{0};
std::atomic<int> g_fail_next{KIV_REPLACE_DONE};

// Whether a test asked the write to fail at this stage.
bool forced_failure(kiv_replace_stage stage)
{
    int want = stage;
    return g_fail_next.compare_exchange_strong(want, KIV_REPLACE_DONE);
}
} // namespace

void file_replace_test_fail_next(kiv_replace_stage stage)
{
    g_fail_next.store(stage);
}

namespace {

std::string folder_part(const std::string &full)
{
    const size_t slash = full.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : full.substr(0, slash);
}

// A temporary name beside target: false when it does not fit size.
bool temp_beside(const std::string &target, char *temp, size_t size)
{
    const int n = kiv_snprintf_c(temp, size, "%s%ld", target.c_str(), static_cast<long>(++g_tempcounter));
    return n > 0 && size_t(n) < size;
}

// The written temporary file in target's place: the old file's mode kept,
// the bytes and the folder on the disk before and after the rename. The
// temporary file is gone either way.
kiv_err put_in_place(const char *temp, const std::string &target, kiv_replace_stage &at)
{
    const std::string folder = folder_part(target);
    if (forced_failure(KIV_REPLACE_WRITE) || !kiv::plat::file_keep_mode(target, temp) || !kiv::plat::file_sync(temp) ||
        !kiv::plat::file_sync(folder)) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_WRITE;
        return KIV_ERR_GENERIC;
    }
    if (forced_failure(KIV_REPLACE_RENAME) || !kiv::plat::file_rename(temp, target)) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_RENAME;
        return KIV_ERR_GENERIC;
    }
    // the new entry: once the folder is on the disk, so is the save
    kiv::plat::file_sync(folder);
    at = KIV_REPLACE_DONE;
    return KIV_ERR_NONE;
}

} // namespace

kiv_err file_write_replacing(const char *name, short path, kiv_uint32 type, const char *bytes, size_t n,
                             int textflags, kiv_replace_stage *stage)
{
    (void)type; // the type is the file's suffix on this platform
    kiv_replace_stage dummy;
    kiv_replace_stage &at = stage ? *stage : dummy;
    at = KIV_REPLACE_CREATE;
    char full[KIV_PATH_MAX];
    if (!name || !*name || path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    // through a symbolic link, the file it names is saved
    const std::string target = kiv::plat::file_save_target(full);
    char temp[4096];
    if (target.empty() || !temp_beside(target, temp, sizeof temp))
        return KIV_ERR_GENERIC;
    kiv_filehandle fh = nullptr;
    kiv_err err = sysfile_createpath(temp, KIV_RW_PERM, &fh);
    if (err || !fh)
        return err ? err : KIV_ERR_GENERIC;
    if (textflags >= 0) {
        err = kiv::text::write_text(fh, bytes, n, textflags);
        if (err == KIV_ERR_OUT_OF_MEM) {
            sysfile_close(fh);
            kiv::plat::file_remove(temp);
            at = KIV_REPLACE_MEMORY;
            return err;
        }
    } else {
        kiv_ptr_int count = kiv_ptr_int(n);
        err = n ? sysfile_write(fh, &count, bytes) : KIV_ERR_NONE;
        if (!err && count != kiv_ptr_int(n))
            err = KIV_ERR_GENERIC;
    }
    const kiv_err cerr = sysfile_close(fh);
    if (!err)
        err = cerr;
    if (err) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_WRITE;
        return err;
    }
    return put_in_place(temp, target, at);
}

kiv_err file_replace_tempname(const char *fullname, char *temp, size_t size)
{
    if (!fullname || !*fullname || !temp || size == 0)
        return KIV_ERR_GENERIC;
    const std::string target = kiv::plat::file_save_target(fullname);
    return !target.empty() && temp_beside(target, temp, size) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err file_replace_commit(const char *temp, const char *fullname, bool written, kiv_replace_stage *stage)
{
    kiv_replace_stage dummy;
    kiv_replace_stage &at = stage ? *stage : dummy;
    const std::string target = fullname ? kiv::plat::file_save_target(fullname) : std::string();
    if (!written || target.empty()) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_WRITE;
        return KIV_ERR_GENERIC;
    }
    return put_in_place(temp, target, at);
}
