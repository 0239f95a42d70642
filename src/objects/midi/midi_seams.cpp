// Stand-ins for the text preferences and the MIDI Setup window, until those
// parts exist.
#include "objects/midi/midi_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "platform/posix_folders.h"

#include <vector>

namespace {

// One message of a settings file: the receiver's name, then the selector and
// its arguments ("kiv midi ..." lines reach "#SM" through the receiver).
void run_line(std::vector<kiv_atom> &m)
{
    if (m.size() < 2 || m[0].type != KIV_A_SYM || m[1].type != KIV_A_SYM)
        return;
    kiv_object *r = m[0].w.s->thing;
    if (!r || object_isnogood(r))
        return;
    typedmess(r, m[1].w.s, kiv_atom_long(m.size() - 2), m.data() + 2);
}

} // namespace

extern "C" KIV_EXPORT kiv_err midiprefs_folder_seam(short *path)
{
    std::string folder = kiv::plat::folder_user_config();
    if (folder.empty() || !kiv::plat::folder_make(folder))
        return KIV_ERR_GENERIC;
    kiv_pathrecord rec{};
    char file[KIV_FILENAME_MAX];
    if (path_idfromfoldername(folder.c_str(), &rec, file) != 0 || !rec.id)
        return KIV_ERR_GENERIC;
    *path = rec.id;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err midiprefs_read_seam(const char *name)
{
    short path = 0;
    if (midiprefs_folder_seam(&path) != 0)
        return KIV_ERR_GENERIC;
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return KIV_ERR_GENERIC;
    if (binbuf_read(b, name, path, 0) != 0) {
        freeobject(b);
        return KIV_ERR_GENERIC;
    }
    std::vector<kiv_atom> message;
    kiv_atom_long ti = 0, vo = 0;
    kiv_atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
        if (a.type == KIV_A_SEMI) {
            run_line(message);
            message.clear();
        } else {
            message.push_back(a);
        }
    }
    run_line(message);
    freeobject(b);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err midiprefs_write_seam(kiv_binbuf *b, const char *name)
{
    short path = 0;
    if (!b || midiprefs_folder_seam(&path) != 0)
        return KIV_ERR_GENERIC;
    return binbuf_write(b, name, path, 0) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void midisetup_open_seam(void)
{
}

extern "C" KIV_EXPORT void midisetup_redraw_seam(void)
{
}

extern "C" KIV_EXPORT kiv_int32 midi_portpopup_seam(void *, kiv_symbol **, kiv_int32, kiv_int32)
{
    return -1;
}
