// The object defaults' preference files: "defaults.kivdefaults" of the
// settings folder, read at start-up and written at shutdown when a default
// changed, and the skins of its "default-settings" folder ("loadskin").
#include "app/prefs/prefs_internal.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "settings/defaults.h"
#include "settings/hooks.h"

#include <string>

namespace {

kiv_dictionary *g_file = nullptr; // "defaults.kivdefaults" as read at start-up

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// "loadskin" name: the skin's values taken into the defaults object.
void *m_loadskin(void *d, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = ac > 0 && av && av->type == KIV_A_SYM ? av->w.s : nullptr;
    if (!name || !*name->name || std::string(name->name).find('/') != std::string::npos || name->name[0] == '.')
        return nullptr;
    short settings = 0, path = 0;
    if (preferences_folder("", 0, &settings) != 0 || preferences_subpath("default-settings", settings, 0, &path) != 0)
        return nullptr; // no skins folder
    std::string file = std::string(name->name) + ".kivdefaults";
    kiv_dictionary *whole = nullptr;
    preferences_readattrsfile(d, file.c_str(), sym("defaults"), path, &whole, nullptr);
    if (whole)
        object_free(whole);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT void patcher_defaults_init(void)
{
    void *d = patcher_defaults_global();
    if (!d)
        return;
    kiv::defaults::read_definitions(d);
    short path = 0;
    if (preferences_folder("", 1, &path) != 0)
        return;
    if (g_file)
        object_free(g_file);
    g_file = nullptr;
    preferences_readattrsfile(d, "defaults.kivdefaults", sym("defaults"), path, &g_file, nullptr);
    kiv::defaults::set_changed(false);
}

extern "C" KIV_EXPORT kiv_err patcher_defaults_write(void)
{
    kiv_err e = 0;
    if (void *global = kiv::defaults::global_made(); global && kiv::defaults::changed()) {
        short path = 0;
        e = preferences_folder("", 1, &path);
        if (e == 0)
            e = preferences_writeattrsfile(global, sym("defaults"), "defaults.kivdefaults", path, 3);
        if (e == 0)
            kiv::defaults::set_changed(false);
    }
    if (g_file)
        object_free(g_file);
    g_file = nullptr;
    return e;
}

void prefs_fill_hooks()
{
    kiv::settings_hooks.defaults_loadskin = reinterpret_cast<kiv_method>(m_loadskin);
    prefs_completion_fill();
}
