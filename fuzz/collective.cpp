// Collective files: any bytes opened as a collective from the scratch folder
// and from memory (no load); every entry found by name is read whole through
// the volume, and what could be read is written again and read back with the
// same names, types, flags and bytes.
#include "fuzz_support.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xpcoll.h>

#include "collectives/xpcoll.h"

#include <cstring>
#include <vector>

namespace {

// Opens the input as a collective twice, from a file and from memory, and reads its entries into
// plain records that no longer depend on it. The records from the memory copy are written to a new
// collective, which is opened and read by the same function, so both lists are built by the same
// rules and can be compared field by field. Each opened collective is referenced while in use and
// dereferenced afterwards, and the run ends by requiring that none remains open.
struct Read {
    std::string name;
    kiv_uint32 type, flags, restype, resid;
    std::string bytes;
};

constexpr kiv_uint32 kRsrc = KIV_FOURCC('r', 's', 'r', 'c');

std::string whole(kiv_filehandle f)
{
    kiv_ptr_int size = 0;
    sysfile_geteof(f, &size);
    std::string s(size_t(size), '\0');
    // On input n is the count wanted and on return the count read, so a short read shows as a
    // difference from size.
    kiv_ptr_int n = size;
    sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0);
    sysfile_read(f, &n, s.data());
    if (n != size)
        kivfuzz::fail("collective", "an entry read short");
    return s;
}

std::vector<Read> read_entries(kiv_xpcoll *x)
{
    std::vector<Read> out;
    for (kiv_int32 i = 0; i < linklist_getsize(x->entries); i++) {
        auto *e = static_cast<kiv_xpcentry *>(linklist_getindex(x->entries, i));
        kiv_filehandle f = nullptr;
        // An entry that cannot be opened is left out, so the result may be shorter than the entry
        // list.
        if (xpcoll_openentry(x, e, &f) != 0)
            continue;
        const std::string bytes = whole(f);
        sysfile_close(f);
        if (bytes.size() != e->size)
            kivfuzz::fail("collective", "an entry's bytes differ from its size");
        const bool res = e->type == kRsrc;
        // The resource type and id are recorded only for 'rsrc' entries and are 0 for others. The
        // resource flag is added when such an entry has a nonzero resource type, so that both
        // sides of the comparison state it alike.
        out.push_back({e->name->name, e->type, e->flags | (res && e->restype ? kiv_uint32(KIV_XPCENTRY_RESOURCE) : 0u),
                       res ? e->restype : 0, res ? e->resid : 0, bytes});
        // found by name through the volume, unless hidden
        if (e->name->name[0] && !(e->flags & KIV_XPCENTRY_RESOURCE)) {
            // the first entry of that name answers, which may not open
            kiv_xpcentry *found = xpcoll_findentry(x, e->name, 0);
            if (!found)
                kivfuzz::fail("collective", "an entry is not found by its name");
            kiv_filehandle byname = nullptr;
            const bool opened = path_opensysfile(e->name->name, xpcoll_getvol(x), &byname, KIV_READ_PERM) == 0;
            // Opening by name is required to work only if the entry found lies within bounds and
            // names no decryptor; otherwise a failure is accepted.
            if (found->inbounds && !found->decryptor->name[0] && !opened)
                kivfuzz::fail("collective", "a file of the volume does not open");
            if (opened) {
                // Compared with the entry found, not with e. If two entries named "a" hold 3 and 5
                // bytes, the lookup for the second still answers with the first, and 3 is the
                // right size.
                if (whole(byname).size() != found->size)
                    kivfuzz::fail("collective", "a file of the volume differs from its entry");
                sysfile_close(byname);
            }
        }
    }
    return out;
}

void round_trip(const std::vector<Read> &entries)
{
    kiv_handle file = sysmem_newhandle(0);
    kiv_filehandle fh = nullptr;
    sysfile_openhandle(file, 0, &fh);
    kiv_xpcoll *w = xpcoll_makeonfile(gensym("again.kvf"), kXpcollInMemory, fh);
    if (!w)
        kivfuzz::fail("collective", "no collective to write");
    for (const Read &r : entries) {
        kiv_handle h = sysmem_newhandle(kiv_atom_long(r.bytes.size()));
        if (!r.bytes.empty())
            std::memcpy(h->data, r.bytes.data(), r.bytes.size());
        // An empty name is passed as null rather than as the empty symbol.
        if (!xpcoll_addhandle(w, h, r.name.empty() ? nullptr : gensym(r.name.c_str()), r.type, r.restype, r.resid,
                              r.flags, 0))
            kivfuzz::fail("collective", "an entry could not be written again");
        sysmem_freehandle(h);
    }
    // The directory has to be written after the last entry is added and before the bytes are
    // copied below.
    if (xpcoll_writedirectory(w) != 0)
        kivfuzz::fail("collective", "the directory could not be written");
    // The file is copied while w still exists, so the collective opened next reads from its own
    // block and w can be freed first.
    char *copy = static_cast<char *>(sysmem_newptr(file->size));
    std::memcpy(copy, file->data, size_t(file->size));
    kiv_filehandle cf = nullptr;
    sysfile_openptrsize(copy, file->size, 0, &cf);
    const kiv_ptr_int copysize = file->size;
    freeobject(w);
    kiv_xpcoll *back = xpcoll_opensysfile("again.kvf", KIV_TYPE_COLLECTIVE, cf, 0, 0, nullptr);
    if (!back)
        kivfuzz::fail("collective", "a written collective does not read back");
    xpcoll_reference(back);
    const std::vector<Read> again = read_entries(back);
    // Checking the counts first keeps the index below within both lists. Entries are matched by
    // position, so their order must survive as well.
    if (again.size() != entries.size())
        kivfuzz::fail("collective", "a different count of entries read back");
    for (size_t i = 0; i < again.size(); i++) {
        const Read &a = entries[i], &b = again[i];
        if (a.name != b.name || a.type != b.type || a.flags != b.flags || a.bytes != b.bytes ||
            a.restype != b.restype || a.resid != b.resid)
            kivfuzz::fail("collective", "an entry read back differs");
    }
    (void)copysize;
    xpcoll_dereference(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    // A static initialiser runs once per process, so later inputs skip the set-up.
    static bool init = [] {
        xpcoll_init();
        return true;
    }();
    (void)init;
    xpcoll_setnextvolume(10);  // every collective of the last input is gone
    kivfuzz::write_file("in.kvf", data, size);
    if (kiv_xpcoll *x = xpcoll_open("in.kvf", kivfuzz::scratch().path, KIV_TYPE_COLLECTIVE, 0, 0, nullptr)) {
        xpcoll_reference(x);
        // The records are dropped here; this pass is run for the checks inside read_entries.
        read_entries(x);
        xpcoll_dereference(x);
    }
    // At least one byte is allocated even for empty input, while the file is still opened with the
    // true size of 0.
    char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(size ? size : 1)));
    if (size)
        std::memcpy(block, data, size);
    kiv_filehandle fh = nullptr;
    sysfile_openptrsize(block, kiv_ptr_int(size), 0, &fh);
    if (kiv_xpcoll *x = xpcoll_opensysfile("in.kvf", KIV_TYPE_COLLECTIVE, fh, 0, 0, nullptr)) {
        xpcoll_reference(x);
        round_trip(read_entries(x));
        xpcoll_dereference(x);
    } else {
        // When opening fails the file still belongs to the caller and is closed here; on success
        // it is left to the collective.
        sysfile_close(fh);
    }
    // Covers both opens above as well as the two collectives made in round_trip, so a missed
    // dereference in any of them shows here.
    if (xpcoll_count() != 0)
        kivfuzz::fail("collective", "a collective was left open");
    return 0;
}
