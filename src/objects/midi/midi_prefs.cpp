// The MIDI settings files: one text preferences file "midi@<driver>.txt" per
// driver, holding a message per line for each saved port of that driver
// (re-creating a dynamic port first), then the driver's own lines addressed
// to "#MD", which is bound to the driver while its file is read.
//
// Port names are written as single atoms, so a name holding blanks, "," or
// ";" reads back as one symbol; files are written by temporary file and
// rename, so a failed write keeps the old file.
#include "objects/midi/midi_private.h"
#include "objects/midi/midi_seams.h"
#include "settings/settings.h"
#include "settings/textprefs.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"

#include <string>
#include <vector>

namespace {

// Appends one line of atoms as they are (no separator or placeholder
// conversion, which would change a port's name).
void add_line(kiv_binbuf *b, std::vector<kiv_atom> line)
{
    kiv_atom semi;
    semi.type = KIV_A_SEMI;
    semi.w.l = 0;
    line.push_back(semi);
    binbuf_grow(b, kiv_atom_long(line.size()), line.data(), true);
}

kiv_atom sym(kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    return a;
}

kiv_atom sym(const char *s)
{
    return sym(gensym(s));
}

kiv_atom num(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

void add_port(kiv_binbuf *b, kiv_midiport *p, bool isinput, kiv_mididriver *d)
{
    kiv_atom sm = sym("#SM"), dir = sym(isinput ? "innum" : "outnum"), name = sym(p->name);
    if (p->dynamic)
        add_line(b, {sm, sym(isinput ? "createinport" : "createoutport"), name, sym(d->name)});
    add_line(b, {sm, sym("portabbrev"), dir, name, num(p->abbrev)});
    add_line(b, {sm, sym("portoffset"), dir, name, num(p->offset)});
    add_line(b, {sm, sym("portenable"), name, num(p->enabled), num(isinput ? 0 : 1)});
    add_line(b, {sm, sym("mappingenable"), name, num(p->mapping), num(isinput ? 0 : 1)});
}

// "midi@<name>.txt", or empty when the driver's name cannot be a file name.
std::string file_of(const kiv_mididriver *d, const char *fallback = nullptr)
{
    if (fallback)
        return fallback;
    const char *n = d && d->name ? d->name->name : "";
    std::string f = std::string("midi@") + n + ".txt";
    if (!*n || !kiv::files::bare_name(f.c_str()) || f.size() >= 256)
        return {};
    return f;
}

} // namespace

kiv_binbuf *sysmidi_prefsbuffer(kiv_mididriver *d, kiv_sysmidi *x)
{
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return nullptr;
    add_line(b, {sym("kiv"), sym("midi"), sym("driverselect"), sym("")});
    for (int isinput = 1; isinput >= 0; isinput--) {
        for (kiv_midiport *p : midi_listcopy<kiv_midiport>(isinput ? x->inports : x->outports))
            if (p && p->driver == d && p->saved && !p->marked)
                add_port(b, p, isinput != 0, d);
    }
    if (kiv_method m = zgetfn(d, gensym("saveprefs")))
        reinterpret_cast<void *(*)(void *, kiv_symbol *, kiv_binbuf *)>(m)(d, gensym("#MD"), b);
    else
        object_error(d, "doesn't understand \"%s\"", "saveprefs");
    return b;
}

kiv_err sysmidi_writeprefs(kiv_mididriver *d, kiv_sysmidi *x)
{
    if (!d || !x)
        return KIV_ERR_INVALID_PTR;
    short folder = 0;
    if (preferences_folder("", 1, &folder) != 0)
        return KIV_ERR_GENERIC;
    std::string file = file_of(d);
    if (file.empty()) {
        object_error(d, "sysmidi: no settings file for this driver's name");
        return KIV_ERR_GENERIC;
    }
    kiv_binbuf *b = sysmidi_prefsbuffer(d, x);
    if (!b)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err e = textpreferences_write(b, file.c_str(), folder);
    freeobject(b);
    if (e != 0)
        object_error(d, "sysmidi: could not write %s", file.c_str());
    return e;
}

void sysmidi_readprefs(kiv_mididriver *d)
{
    kiv_sysmidi *x = sysmidi_current();
    std::string file = file_of(d);
    if (!x || file.empty())
        return;
    kiv_symbol *md = gensym("#MD");
    kiv_object *saved = md->thing;
    md->thing = &d->ob;
    bool reading = x->reading;
    x->reading = true;
    if (textpreferences_read(file.c_str(), 0, 0) != 0 && d->name == gensym("midi_mme"))
        textpreferences_read(file_of(d, "kivmidiprefs.txt").c_str(), 0, 0);
    x->reading = reading;
    md->thing = saved;
}
