// The settings the rooms read: the settings folder, the listeners of the
// preferences' file events, and the interface font names.
#include "settings/settings.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "platform/posix_folders.h"

#include <mutex>
#include <vector>

namespace {

// Finds or makes the settings folder and turns it into a path id, keeps the functions that hear
// the preferences' file events, and hands out the interface font symbols. preferences_folder
// builds on settings_folder, and preferences_path is the same call under another name. The
// listener list and the font symbols sit in function-local statics, so they exist from their first
// use, even during static initialisation.
constexpr kiv_err kNoFolder = 65535;

struct Listeners {
    std::mutex lock;
    std::vector<kiv_prefs_listener> list;
};

Listeners &listeners()
{
    static Listeners l;
    return l;
}

struct FontNames {
    kiv_symbol *regular = gensym("Lato Regular");
    kiv_symbol *heavy = gensym("Lato Heavy");
    kiv_symbol *italic = gensym("Lato Italic");
    kiv_symbol *heavyitalic = gensym("Lato Heavy Italic");
};

const FontNames &font_names()
{
    static const FontNames f;
    return f;
}

} // namespace

// ---- the settings folder ----

std::string kiv::prefs::settings_folder(bool create)
{
    std::string folder = kiv::plat::folder_user_config();
    if (folder.empty())
        return {};
    if (!kiv::plat::file_stat(folder).is_dir && (!create || !kiv::plat::folder_make(folder)))
        return {};
    return folder;
}

extern "C" KIV_EXPORT kiv_err preferences_folder(const char *, short create, short *path)
{
    // Asked for separately so that having no user folder gives KIV_ERR_GENERIC, while a folder
    // that is missing, cannot be made or gets no path id gives kNoFolder.
    std::string home = kiv::plat::folder_user_config();
    if (home.empty())
        return KIV_ERR_GENERIC;
    std::string folder = kiv::prefs::settings_folder(create != 0);
    if (folder.empty())
        return kNoFolder;
    kiv_pathrecord rec{};
    char file[KIV_FILENAME_MAX];
    if (path_idfromfoldername(folder.c_str(), &rec, file) != 0 || !rec.id)
        return kNoFolder;
    if (path)
        *path = rec.id;
    return 0;
}

extern "C" KIV_EXPORT kiv_err preferences_path(const char *name, short create, short *path)
{
    return preferences_folder(name, create, path);
}

// ---- listeners ----

extern "C" KIV_EXPORT void preferences_addlistener(kiv_prefs_listener fn)
{
    if (!fn)
        return;
    // Duplicates are kept: a function added twice is called twice per event.
    std::lock_guard<std::mutex> g(listeners().lock);
    listeners().list.push_back(fn);
}

extern "C" KIV_EXPORT void preferences_notifylisteners(kiv_atom_long event, short path)
{
    // The calls run on a copy with the lock released, so a listener may add another without
    // deadlock; the new one hears the next event.
    std::vector<kiv_prefs_listener> copy;
    {
        std::lock_guard<std::mutex> g(listeners().lock);
        copy = listeners().list;
    }
    for (kiv_prefs_listener fn : copy)
        fn(event, path);
}

// ---- the interface font names ----

extern "C" KIV_EXPORT kiv_symbol *default_fontname_syms(void)
{
    return font_names().regular;
}

extern "C" KIV_EXPORT kiv_symbol *default_fontname_choice(kiv_int32 weight, kiv_int32 slant)
{
    // A value other than 1 counts as 0: (1, 0) gives heavy, (2, 1) gives italic.
    const FontNames &f = font_names();
    if (weight == 1)
        return slant == 1 ? f.heavyitalic : f.heavy;
    return slant == 1 ? f.italic : f.regular;
}
