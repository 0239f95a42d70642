// Methods of the project object for its window and its file: the change
// counter, the cover image, the device type code, the folder list handed to
// the builder, and the clock the file's dates come from.
#include "projects/project.h"
#include "projects/project_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "files/folder_walk.h"
#include "patcher/attr_table.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// The first character lands in the top byte, so code('a', 'a', 'a', 'a') is 0x61616161. Widening
// each char before its shift keeps the arithmetic unsigned.
constexpr kiv_uint32 code(char a, char b, char c, char d)
{
    return kiv_uint32(a) << 24 | kiv_uint32(b) << 16 | kiv_uint32(c) << 8 | kiv_uint32(d);
}

// Borrowed, not copied: the table must outlive its use here. Null means the system clock.
const ProjectClock *g_clock = nullptr;

// Takes over s, which may be null to leave no cover. It must not be the surface already held,
// since that one is destroyed first.
void replace_cover(t_project *x, kiv_jsurface *s)
{
    if (x->coverimage)
        jgraphics_surface_destroy(x->coverimage);
    x->coverimage = s;
}

// The folder ids the builder gets: each once, in the order first taken.
struct Taken {
    std::vector<short> ids;
    // Answers whether an id was taken already; ids alone keeps the order.
    std::unordered_set<short> seen;

    Taken() { ids.reserve(128); }
    void take(short id)
    {
        if (!seen.insert(id).second)
            return;
        ids.push_back(id);
        if (ids.size() == ids.capacity())
            ids.reserve(ids.capacity() * 2);
    }
};

} // namespace

extern "C" KIV_EXPORT void project_changed(t_project *x)
{
    if (x)
        x->changecount++;
}

// Refused arguments return 0 and leave the cover alone. Data that yields no surface returns -1,
// and by then the old cover is gone and the field is null.
extern "C" KIV_EXPORT kiv_err project_setcoverimagefromdata(t_project *x, const void *data, kiv_atom_long size)
{
    if (!x || !data || size <= 0)
        return 0;
    kiv_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    replace_cover(x, s);
    return s ? 0 : -1;
}

extern "C" KIV_EXPORT void project_writecoverimagetodata(t_project *x, void **data, kiv_atom_long *size)
{
    // Both outputs are cleared first, so a project without a cover reads as null and 0.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (x && x->coverimage && data && size)
        jgraphics_write_image_surface_to_filedata(x->coverimage, 0, data, size);
}

extern "C" KIV_EXPORT kiv_err project_choosecoverimage(t_project *x)
{
    if (!x)
        return 0;
    kiv_int32 count = 0;
    kiv_uint32 *types = nullptr;
    char flag = 0;
    // Without a type list the dialog is opened with null and a count of 0.
    if (filekind_getfiletypes(gensym("imagefile"), &count, &types, &flag) != 0 || !types)
        count = 0;
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    kiv_uint32 type = 0;
    if (open_dialog(name, &path, &type, count ? types : nullptr, count) == 0) {
        // Unlike the path from data, a file that gives no surface leaves the old cover in place.
        if (kiv_jsurface *s = jgraphics_image_surface_create_from_file(name, path)) {
            replace_cover(x, s);
            if (x->changeqelem)
                qelem_set(x->changeqelem);
        }
    }
    sysmem_freeptr(types);
    return 0;
}

kiv_err project_akvdtype_get(t_project *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom_long v = x->akvdtype == code('a', 'a', 'a', 'a')   ? 1
                      : x->akvdtype == code('m', 'm', 'm', 'm') ? 2
                      : x->akvdtype == code('i', 'i', 'i', 'i') ? 3
                                                                 : 0;
    return kiv::attrs::out_long(v, ac, av);
}

// Inverse of project_akvdtype_get: 2 stores 'mmmm', which reads back as 2. A number outside 1 to 3
// stores 0; a wrong atom count changes nothing.
kiv_err project_akvdtype_set(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 1 || !av)
        return 0;
    switch (atom_getlong(av)) {
    case 1:
        x->akvdtype = code('a', 'a', 'a', 'a');
        break;
    case 2:
        x->akvdtype = code('m', 'm', 'm', 'm');
        break;
    case 3:
        x->akvdtype = code('i', 'i', 'i', 'i');
        break;
    default:
        x->akvdtype = 0;
    }
    return 0;
}

// Item folders come first, then the enabled search path entries. Items in folders 5, 9 and 5 with
// plain entries 9 and 12 give 5, 9, 12 and a return of 3. The block belongs to the caller, and an
// empty result leaves 0 and null.
kiv_atom_long project_getsearchpath(t_project *x, kiv_int32 *count, short **paths)
{
    if (!x || !count || !paths)
        return 0;
    *count = 0;
    *paths = nullptr;
    Taken taken;
    project_foreachitem(
        x,
        [](t_project *p, project_item *item, const project_category *, void *arg) -> kiv_atom_long {
            // the folder the item's file is located in
            char name[KIV_PATH_MAX];
            short folder = 0;
            kiv_int32 local = 1;
            if (!item->missing && item->folder != kProjectNoFolder &&
                project_item_locate(p, item, name, &folder, &local) == 0 && folder)
                static_cast<Taken *>(arg)->take(folder);
            return 0;
        },
        &taken);
    kiv::files::FolderWalk walk;
    walk.take = [](short id, void *arg) { static_cast<Taken *>(arg)->take(id); };
    walk.keep = [](short parent, const char *name, void *) {
        return name[0] != '.' && !project_isignoredfolder(parent, name, 1);
    };
    walk.arg = &taken;
    walk.max_depth = project_walkdepth();
    walk.who = "project";
    for (project_pathentry *e : *x->searchpath) {
        if (!e->enabled || !e->path)
            continue;
        // A walk that fails still contributes its top folder; ids it had already taken are dropped
        // as duplicates by Taken.
        if (!e->recursive || !kiv::files::folder_walk(e->path, true, walk))
            taken.take(e->path);
    }
    if (taken.ids.empty())
        return 0;
    auto *out = static_cast<short *>(sysmem_newptr(kiv_atom_long(taken.ids.size() * sizeof(short))));
    if (!out)
        return 0;
    std::memcpy(out, taken.ids.data(), taken.ids.size() * sizeof(short));
    *paths = out;
    *count = kiv_int32(taken.ids.size());
    return *count;
}

void project_setclock(const ProjectClock *clock)
{
    g_clock = clock;
}

kiv_atom_long project_now_ms()
{
    // The table may supply one function without the other; each falls back to the system by
    // itself.
    if (g_clock && g_clock->now_ms)
        return g_clock->now_ms();
    kiv_datetime now;
    systime_datetime(&now);
    return systime_datetimetotime(&now);
}

kiv_atom_long project_gmtoffset()
{
    return g_clock && g_clock->gmtoffset ? g_clock->gmtoffset() : systime_gmtoffset();
}
