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

kiv_err file_write_replacing(const char *name, short path, kiv_uint32 type, const char *bytes, size_t n,
                             int textflags, kiv_replace_stage *stage)
{
    kiv_replace_stage dummy;
    kiv_replace_stage &at = stage ? *stage : dummy;
    at = KIV_REPLACE_CREATE;
    char temp[4096];
    kiv_snprintf_c(temp, sizeof temp, "%s%ld", name ? name : "", static_cast<long>(++g_tempcounter));
    if (!name || std::strlen(temp) + 1 >= sizeof temp)
        return KIV_ERR_GENERIC;
    kiv_filehandle fh = nullptr;
    kiv_err err = path_createsysfile(temp, path, type, &fh);
    if (err || !fh)
        return err ? err : KIV_ERR_GENERIC;
    if (textflags >= 0) {
        err = kiv::text::write_text(fh, bytes, n, textflags);
        if (err == KIV_ERR_OUT_OF_MEM) {
            sysfile_close(fh);
            path_deletefile(temp, path);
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
    if (!err && forced_failure(KIV_REPLACE_WRITE))
        err = KIV_ERR_GENERIC;
    if (err) {
        path_deletefile(temp, path);
        at = KIV_REPLACE_WRITE;
        return err;
    }
    err = forced_failure(KIV_REPLACE_RENAME) ? KIV_ERR_GENERIC : path_movefile(path, temp, path, name);
    if (err) {
        path_deletefile(temp, path);
        at = KIV_REPLACE_RENAME;
        return err;
    }
    at = KIV_REPLACE_DONE;
    return KIV_ERR_NONE;
}

kiv_err file_replace_tempname(const char *fullname, char *temp, size_t size)
{
    if (!fullname || !*fullname || !temp || size == 0)
        return KIV_ERR_GENERIC;
    const int n = kiv_snprintf_c(temp, size, "%s%ld", fullname, static_cast<long>(++g_tempcounter));
    return n > 0 && size_t(n) < size ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err file_replace_commit(const char *temp, const char *fullname, bool written, kiv_replace_stage *stage)
{
    kiv_replace_stage dummy;
    kiv_replace_stage &at = stage ? *stage : dummy;
    if (!written || forced_failure(KIV_REPLACE_WRITE)) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_WRITE;
        return KIV_ERR_GENERIC;
    }
    if (forced_failure(KIV_REPLACE_RENAME) || !kiv::plat::file_rename(temp, fullname)) {
        kiv::plat::file_remove(temp);
        at = KIV_REPLACE_RENAME;
        return KIV_ERR_GENERIC;
    }
    at = KIV_REPLACE_DONE;
    return KIV_ERR_NONE;
}
