// The inspector's preferences and its icon cache (see inspector_prefs.h).
#include "ui/inspector/inspector_prefs.h"

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "collectives/xpcoll.h"
#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "settings/settings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Holds the inspector's preference values and recent file callbacks for the whole process, and
// renders and keeps its icons. inspector_prefs_classinit registers the getters and setters, which
// read and write this one object; settings() hands out the same object by reference, so a change
// made through either way shows in the other at once.
kiv::inspector::Settings g_settings{{0, 0, 0, 0}, -1, 0, 0};
kiv::inspector::RecentFile g_recent;
// Made at the first icon request. Surfaces are kept by name symbol, and no entry is removed here.
kiv_hashtab *g_icons = nullptr;

// Counts the closing null, so the longest name that fits has 511 characters.
constexpr std::size_t kNameSize = 512;
// At 4 bytes a pixel the largest icon allowed takes 1 GiB.
constexpr double kMaxIconSide = 16384.0;

// The caller's array when it gives one of n atoms or more, else a new one
// of n (null and a count of 0 when memory fails).
kiv_atom *out_array(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n)
{
    // With room for 2 atoms and n of 4 this test fails: the caller's pointer is replaced by a new
    // array, so a caller must keep its own pointer if it still needs it.
    if (*ac >= n && *av)
        return *av;
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(n)));
    *ac = *av ? n : 0;
    return *av;
}

// Shared by the getters of a single number. It returns 0 even when memory fails, so a caller that
// gave no array must look at the count, which is then 0.
kiv_err get_one(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long v)
{
    if (!ac || !av)
        return 0;
    if (kiv_atom *a = out_array(ac, av, 1)) // a caller's count stays as it was
        atom_setlong(a, v);
    return 0;
}

} // namespace

namespace kiv::inspector {

Settings &settings()
{
    return g_settings;
}

// Keeps a copy of the struct. Either callback may be empty, as inspector_preffilecallback tests
// each before calling it.
void set_recent_file(const RecentFile &f)
{
    g_recent = f;
}

} // namespace kiv::inspector

// Unlike get_one it always sets the count when it writes: a caller's array of 6 atoms comes back
// with a count of 4.
extern "C" KIV_EXPORT kiv_err inspector_prefs_getrect(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return 0;
    // a caller's array of fewer than 4 atoms is not written: 4 are allocated
    if (kiv_atom *a = out_array(ac, av, 4)) {
        *ac = 4;
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, g_settings.rect[i]);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_setrect(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Checked before anything is written, so a short list leaves the old rectangle whole; atoms
    // after the fourth are ignored.
    if (ac < 4 || !av)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        g_settings.rect[i] = atom_getfloat(av + i);
    return 0;
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_gettab(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_one(ac, av, g_settings.tab);
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_settab(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // Keeps the low 32 bits and reads them as signed, so 4294967295 is stored as -1.
    g_settings.tab = static_cast<kiv_int32>(static_cast<uint32_t>(atom_getlong(av)));
    return 0;
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_getshowattrs(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_one(ac, av, g_settings.showattrs);
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_setshowattrs(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    g_settings.showattrs = static_cast<kiv_int32>(static_cast<uint32_t>(atom_getlong(av)));
    return 0;
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_getshowcolumnheader(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_one(ac, av, g_settings.showcolumnheader);
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_setshowcolumnheader(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // Only the low 8 bits are kept, read as signed: 1 stays 1 and 255 becomes -1.
    g_settings.showcolumnheader = static_cast<signed char>(static_cast<uint8_t>(atom_getlong(av)));
    return 0;
}

// Code 1 reads and code 2 writes, both with the same file name; any other code does nothing.
extern "C" KIV_EXPORT void inspector_preffilecallback(kiv_int32 code, short path)
{
    static const char *const file = "inspector_recent.kivpref";
    if (code == 1 && g_recent.read)
        g_recent.read(file, path);
    else if (code == 2 && g_recent.write)
        g_recent.write(file, path);
}

// Looks in the cache first, then locates the file, renders it and keeps the surface. The image is
// set to null early, so every failing return leaves null. Failures are not kept, so a name without
// an icon is searched for again at the next call. The surface stays in the cache and is handed out
// again, so a caller must not destroy it.
extern "C" KIV_EXPORT void inspector_geticonimage(kiv_symbol *name, kiv_jsurface **image)
{
    if (!image)
        return;
    *image = nullptr;
    if (!name)
        return;
    if (!g_icons && !(g_icons = hashtab_new(0)))
        return;
    void *kept = nullptr;
    if (hashtab_lookup(g_icons, name, &kept) == 0 && kept) {
        *image = static_cast<kiv_jsurface *>(kept);
        return;
    }
    // a cut name could name another file: a name that does not fit has no icon
    if (std::strlen(name->name) >= kNameSize)
        return;
    char file[kNameSize];
    // The calls below get a copy they may change, since a symbol's text is shared by all who hold
    // the symbol. The length check above makes the copy fit.
    std::strcpy(file, name->name);
    path_name_fixencoding(file);
    short path = 0;
    kiv_uint32 type = 0;
    // the collectives, then the project asking, else the search path
    if (xpcoll_locatefile(file, &path, &type, nullptr, 0) != 0) {
        void *project = kiv::kernel_hooks.context_project();
        const kiv_err e = project ? kiv::kernel_hooks.project_locatefile(project, file, &path, &type, nullptr, 0,
                                                                         nullptr, 0)
                                  : locatefile_search(file, &path, &type, nullptr, 0, 0);
        if (e != 0)
            return;
    }
    kiv_jsvg *svg = jsvg_create_from_file(file, path);
    if (!svg)
        return;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    // an edge left of or above the origin leaves nothing to show: 1 x 1
    auto side = [](double v) { return std::isfinite(v) && v >= 1.0 ? std::trunc(v) : (std::isnan(v) ? -1.0 : 1.0); };
    // A side of 24.7 becomes 24 and one of 0.4 becomes 1. Not a number gives -1, which the next
    // test refuses together with sides over the limit.
    const double sw = side(w), sh = side(h);
    if (sw < 0 || sh < 0 || sw > kMaxIconSide || sh > kMaxIconSide) {
        // From the load on, each way out has to destroy the svg.
        jsvg_destroy(svg);
        return;
    }
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, int(sw), int(sh));
    if (!s) {
        jsvg_destroy(svg);
        return;
    }
    kiv_jgraphics *g = jgraphics_create(s);
    jsvg_render(svg, g);
    jgraphics_destroy(g);
    jsvg_destroy(svg);
    // The key is the name asked for, not the file found, so a later request gets this surface even
    // if another project would locate a different file.
    hashtab_storeflags(g_icons, name, s, KIV_HT_NOFREE);
    *image = s;
}

extern "C" KIV_EXPORT kiv_err inspector_prefs_classinit(void)
{
    static bool done = false;
    if (done)
        return 0;
    // Set before registering, so a call made again from within the registration cannot define the
    // preferences twice.
    done = true;
    preferences_addlistener([](kiv_atom_long event, short path) { inspector_preffilecallback(kiv_int32(event), path); });
    // The rectangle is of type "atom" because it carries four values; the other three are single
    // numbers of type "long".
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector", 0,
                       kmeth(inspector_prefs_getrect), kmeth(inspector_prefs_setrect), 1);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0,
                       kmeth(inspector_prefs_gettab), kmeth(inspector_prefs_settab), 1);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr, "Inspector", 0,
                       kmeth(inspector_prefs_getshowattrs), kmeth(inspector_prefs_setshowattrs), 1);
    preferences_define("inspector_showcolumnheader", "long", "Inspector Show Column Header", nullptr, "Inspector",
                       0, kmeth(inspector_prefs_getshowcolumnheader), kmeth(inspector_prefs_setshowcolumnheader), 1);
    return 0;
}
