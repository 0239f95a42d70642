// Finding files in collectives: entries by name (the letters "A"-"Z" folded,
// resource entries hidden), the look-up of a name during a load through the
// patcher being loaded from a volume, and opening an entry's bytes as a file
// whose closing releases the collective.
#include "collectives/xpcoll.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "files/files_shared.h"
#include "system/sysfile_owner.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool type_listed(kiv_uint32 type, const kiv_uint32 *types, kiv_int32 numtypes)
{
    if (numtypes < 1 || !types)
        return true;
    for (kiv_int32 i = 0; i < numtypes; i++)
        if (types[i] == type)
            return true;
    return false;
}

kiv_xpcentry *find_in(kiv_xpcoll *x, const char *name, const kiv_uint32 *types, kiv_int32 numtypes)
{
    kiv_symbol *lower = kiv::coll::lower_name(name);
    for (kiv_xpcentry *e : kiv::coll::entries_named(x, lower))
        if (!(e->flags & KIV_XPCENTRY_RESOURCE) && type_listed(e->type, types, numtypes))
            return e;
    return nullptr;
}

// The volume of the innermost patcher being loaded from a collective, 0 when
// no load from a collective is under way.
short loading_volume()
{
    static kiv_symbol *const vol = gensym("vol");
    static kiv_symbol *const filename = gensym("filename");
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (c->kind != KIV_EVENTCONTEXT_COLLECTIVE)
            continue;
        void *patcher = eventcontext_getobject(c);
        const kiv_atom_long v = patcher ? object_attr_getlong(patcher, vol) : 0;
        if (v > 0 && v < 32767)
            return short(v);
        kiv_symbol *f = patcher ? object_attr_getsym(patcher, filename) : nullptr;
        post("bad trigger of collective load for patcher %s\n", f && f->name ? f->name : "");
    }
    return 0;
}

void entry_closed(void *collective)
{
    object_method(collective, gensym("fclose"));
}

}  // namespace

extern "C" {

KIV_EXPORT kiv_xpcentry *xpcoll_findentry(kiv_xpcoll *x, kiv_symbol *name, kiv_uint32 type)
{
    if (!x || !x->entries)
        return nullptr;
    if (!name) {
        for (kiv_xpcentry *e : kiv::coll::entry_array(x))
            if (!(e->flags & KIV_XPCENTRY_RESOURCE) && (e->flags & KIV_XPCENTRY_TOPDOCUMENT))
                return e;
        return nullptr;
    }
    return find_in(x, name->name, type ? &type : nullptr, type ? 1 : 0);
}

KIV_EXPORT kiv_xpcentry *xpcoll_findexternal(kiv_xpcoll *x, kiv_symbol *name)
{
    return xpcoll_findentry(x, name, KIV_TYPE_EXTERNAL);
}

KIV_EXPORT kiv_err xpcoll_locatefileinvolume(const char *name, short volume, const kiv_uint32 *types,
                                             kiv_int32 numtypes, kiv_uint32 *outtype)
{
    kiv_xpcoll *x = name ? xpcoll_findbyvolume(volume) : nullptr;
    kiv_xpcentry *e = x ? find_in(x, name, types, numtypes) : nullptr;
    if (!e)
        return KIV_ERR_GENERIC;
    if (outtype)
        *outtype = e->type;
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err xpcoll_locatefile(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                     kiv_int32 numtypes)
{
    if (!name || !*name)
        return 1;
    const short volume = loading_volume();
    kiv_xpcoll *x = volume ? xpcoll_findbyvolume(volume) : nullptr;
    if (!x)
        return 1;
    auto found = [&](kiv_xpcentry *e) {
        if (path)
            *path = volume;
        if (type)
            *type = e->type;
        return (e->flags & KIV_XPCENTRY_LOWPRIORITY) == 0;
    };
    kiv_xpcentry *e = find_in(x, name, types, numtypes);
    if (e && found(e))
        return 0;
    kiv_symbol *suffix = nullptr;
    if (numtypes > 0 && types && fileformat_matchsuffix(name, &suffix, types, numtypes) == 0)
        return 1;
    if (e)
        return 1;
    const size_t len = std::strlen(name);
    for (kiv_int32 i = 0; types && i < numtypes; i++) {
        for (const std::string &suf : kiv::files::suffixes_of(types[i])) {
            // the caller's buffer holds KIV_FILENAME_MAX bytes
            if (len + suf.size() > KIV_FILENAME_MAX - 1)
                continue;
            const std::string completed = name + suf;
            kiv_xpcentry *c = find_in(x, completed.c_str(), types, numtypes);
            if (!c)
                continue;
            std::memcpy(name, completed.c_str(), completed.size() + 1);
            return found(c) ? 0 : 1;
        }
    }
    return 1;
}

KIV_EXPORT kiv_err xpcoll_openentry(kiv_xpcoll *x, kiv_xpcentry *e, kiv_filehandle *fh)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    if (!x || !e || !x->file)
        return KIV_ERR_GENERIC;
    // recorded at directory read: the entry's bytes reach past the collective
    if (!e->inbounds || uint64_t(e->offset) + e->size > uint64_t(kiv::coll::collective_size(x)))
        return KIV_ERR_GENERIC;
    kiv_filehandle f = nullptr;
    if (x->folder == kXpcollInMemory) {
        char *data = nullptr;
        kiv_ptr_int size = 0;
        if (!kiv_sysfile_memory(x->file, &data, &size) || !data)
            return KIV_ERR_GENERIC;  // 65535 as a 16-bit code
        if (kiv_err err = sysfile_openptrsize(data + e->offset, e->size, KIV_SYSFILE_KEEPMEMORY, &f))
            return err;
    } else {
        if (kiv_err err = path_opensysfile(x->name->name, x->folder, &f, KIV_READ_PERM))
            return err;
        if (kiv_err err = sysfile_setwindow(f, e->offset, e->size)) {
            sysfile_close(f);
            return err;
        }
    }
    if (e->decryptor && e->decryptor->name[0] && !(f = kiv::coll::decrypt(x, e, f)))
        return KIV_ERR_GENERIC;
    xpcoll_reference(x);
    kiv_sysfile_setclosecallback(f, entry_closed, x);
    *fh = f;
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err xpcoll_openfile(const char *name, short path, kiv_filehandle *fh, short perm)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    if (!name)
        return KIV_ERR_GENERIC;
    if (kiv_xpcoll *x = xpcoll_findbyvolume(path)) {
        kiv_xpcentry *e = find_in(x, name, nullptr, 0);
        return e && xpcoll_openentry(x, e, fh) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    char found[KIV_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", name);
    short where = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(found, &where, &type, nullptr, 0) != 0 || where > 0)
        return KIV_ERR_GENERIC;
    return path_opensysfile(found, where, fh, perm) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err xpcoll_filetype(const char *name, short path, kiv_uint32 *type)
{
    kiv_xpcoll *x = name ? xpcoll_findbyvolume(path) : nullptr;
    kiv_xpcentry *e = x ? find_in(x, name, nullptr, 0) : nullptr;
    if (!e)
        return KIV_ERR_GENERIC;
    if (type)
        *type = e->type;
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err xpcoll_copyfile(short path, const char *name, const char *tofullname)
{
    if (!tofullname)
        return KIV_ERR_GENERIC;
    kiv_filehandle from = nullptr, to = nullptr;
    if (xpcoll_openfile(name, path, &from, KIV_READ_PERM) != 0)
        return KIV_ERR_GENERIC;
    kiv_err e = sysfile_createpath(tofullname, KIV_RW_PERM, &to);
    if (!e)
        e = sysfile_copydata(from, to, 0);
    if (to && sysfile_close(to) != 0 && !e)
        e = KIV_ERR_GENERIC;
    sysfile_close(from);
    if (e && to)
        std::remove(tofullname);
    return e ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

}  // extern "C"
