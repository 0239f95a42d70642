// Writing collectives: a new file with a placeholder header, entries added
// from open files or memory at the end of the file, and the directory and
// final header written when it is finished. Offsets and sizes are 32-bit in
// the file: an entry that would end past 4 GiB is refused and the collective
// stays valid.
#include "collectives/xpcoll.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The end of the file, where the next entry's bytes go; -1 when it is past
// what a 32-bit offset can record with size bytes after it.
kiv_ptr_int entry_start(kiv_xpcoll *x, kiv_ptr_int size, const char *name)
{
    kiv_ptr_int end = 0;
    if (!x || !x->file || sysfile_geteof(x->file, &end) != 0 || sysfile_setpos(x->file, KIV_SYSFILE_FROMSTART, end) != 0)
        return -1;
    if (size < 0 || uint64_t(end) + uint64_t(size) > UINT32_MAX) {
        error("%s: %s would end past 4 GB and is left out of the collective", x->name->name, name ? name : "");
        return -1;
    }
    return end;
}

kiv_xpcentry *record(kiv_xpcoll *x, kiv_symbol *name, kiv_ptr_int offset, kiv_ptr_int size, kiv_uint32 type,
                     kiv_uint32 flags, kiv_uint32 moddate)
{
    kiv_xpcentry *e = kiv::coll::entry_new(x);
    if (!e)
        return nullptr;
    const char *text = name && name->name ? name->name : "";
    e->name = gensym(kiv::coll::clean_name(text, std::strlen(text)).c_str());
    e->lowername = kiv::coll::lower_name(text);
    e->offset = kiv_uint32(offset);
    e->size = kiv_uint32(size);
    e->type = type;
    e->flags = flags;
    e->moddate = moddate;
    kiv::coll::entry_append(x, e);
    return e;
}

// Ends the file where it was before a failed write.
void drop_tail(kiv_xpcoll *x, kiv_ptr_int at)
{
    sysfile_seteof(x->file, at);
    sysfile_setpos(x->file, KIV_SYSFILE_FROMSTART, at);
}

}  // namespace

extern "C" {

KIV_EXPORT kiv_xpcentry *xpcoll_addsysfile(kiv_xpcoll *x, kiv_symbol *name, kiv_filehandle fh, kiv_uint32 type,
                                           kiv_uint32 moddate, kiv_uint32 flags)
{
    kiv_ptr_int size = 0;
    if (!fh || sysfile_geteof(fh, &size) != 0)
        return nullptr;
    const kiv_ptr_int at = entry_start(x, size, name ? name->name : nullptr);
    if (at < 0)
        return nullptr;
    kiv_ptr_int end = 0;
    if (sysfile_setpos(fh, KIV_SYSFILE_FROMSTART, 0) != 0 || sysfile_copydata(fh, x->file, size) != 0 ||
        sysfile_getpos(x->file, &end) != 0 || end - at != size) {
        drop_tail(x, at);
        return nullptr;
    }
    return record(x, name, at, size, type, flags, moddate);
}

KIV_EXPORT kiv_xpcentry *xpcoll_addhandle(kiv_xpcoll *x, kiv_handle h, kiv_symbol *name, kiv_uint32 type,
                                          kiv_uint32 restype, kiv_uint32 resid, kiv_uint32 flags,
                                          kiv_uint32 moddate)
{
    if (!h)
        return nullptr;
    const kiv_ptr_int size = h->size;
    const kiv_ptr_int at = entry_start(x, size, name ? name->name : nullptr);
    if (at < 0)
        return nullptr;
    kiv_ptr_int put = size;
    if (sysfile_write(x->file, &put, h->data) != 0 || put != size) {
        drop_tail(x, at);
        return nullptr;
    }
    if (restype)
        flags |= KIV_XPCENTRY_RESOURCE;
    kiv_xpcentry *e = record(x, name, at, size, type, flags, moddate);
    if (e) {
        e->restype = restype;
        e->resid = resid;
    }
    return e;
}

KIV_EXPORT kiv_xpcoll *xpcoll_makeonfile(kiv_symbol *name, short folder, kiv_filehandle fh)
{
    if (!fh)
        return nullptr;
    const short volume = xpcoll_nextvolume();
    kiv_xpcoll *x = volume ? xpcoll_new(name, folder, fh, volume) : nullptr;
    if (!x)
        return nullptr;
    if (kiv::coll::write_header(fh, 0) != 0 || sysfile_seteof(fh, 16) != 0) {
        x->file = nullptr;  // the caller's file stays open
        freeobject(x);
        return nullptr;
    }
    return x;
}

KIV_EXPORT kiv_xpcoll *xpcoll_createfile(const char *name, short folder)
{
    if (!name)
        return nullptr;
    kiv_filehandle fh = nullptr;
    kiv_err e = path_createsysfile(name, folder, KIV_TYPE_COLLECTIVE, &fh);
    if (e || !fh) {
        error("%s: can't create file error %d", name, int(e ? e : KIV_ERR_GENERIC));
        return nullptr;
    }
    kiv_xpcoll *x = xpcoll_makeonfile(gensym(name), folder, fh);
    if (!x) {
        sysfile_close(fh);
        error("%s: can't create file error %d", name, int(KIV_ERR_GENERIC));
    }
    return x;
}

KIV_EXPORT kiv_err xpcoll_writedirectory(kiv_xpcoll *x)
{
    if (!x || !x->file)
        return KIV_ERR_INVALID_PTR;
    kiv_ptr_int end = 0;
    kiv_err e = sysfile_geteof(x->file, &end);
    // the directory goes after the last entry's bytes
    kiv_ptr_int last = 16;
    for (kiv_xpcentry *en : kiv::coll::entry_array(x))
        last = std::max<kiv_ptr_int>(last, kiv_ptr_int(en->offset) + en->size);
    if (!e)
        e = sysfile_setpos(x->file, KIV_SYSFILE_FROMSTART, std::min(last, end));
    return e ? e : kiv::coll::write_directory(x);
}

KIV_EXPORT kiv_err xpcoll_finish(kiv_xpcoll *x)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    kiv_err e = xpcoll_writedirectory(x);
    freeobject(x);  // closes the file
    return e;
}

}  // extern "C"
