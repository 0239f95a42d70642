// Text preferences: settings files of the settings folder whose lines are
// messages, written from a message buffer and read by sending each line.
#include "settings/textprefs.h"
#include "settings/settings.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/file_replace.h"
#include "files/fileload_text.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds preference lines in a message buffer, writes it out as text, and reads such a file back.
// The writing side runs in order: textpreferences_open gives the buffer, the add functions append
// one line each, and textpreferences_close writes and frees it. The reading side goes through
// textpreferences_readwith, which finds the file in the settings folder and sets g_filter for the
// length of that read to say where the lines go.
const char kObsolete[] = "textprefernces_default: not longer supported";

// The atoms of a format string, as binbuf_vinsert takes them ("l", "f", "s", "o").
std::vector<kiv_atom> format_atoms(const char *fmt, va_list ap)
{
    // The letters must match the arguments passed: 'l' takes a 32-bit integer, 's' a symbol rather
    // than a C string, and 'f' a double, since a float is promoted in a variable argument list.
    std::vector<kiv_atom> out;
    for (const char *p = fmt ? fmt : ""; *p; p++) {
        kiv_atom a;
        switch (*p) {
        case 'l':
            atom_setlong(&a, va_arg(ap, kiv_int32));
            break;
        case 'f':
            atom_setfloat(&a, float(va_arg(ap, double)));
            break;
        case 's':
            atom_setsym(&a, va_arg(ap, kiv_symbol *));
            break;
        case 'o':
            atom_setobj(&a, va_arg(ap, void *));
            break;
        default:
            // Other characters take no argument and add no atom, so "l l" reads the same two as
            // "ll".
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// One line: the leading symbols, the formatted atoms, a semicolon.
void add_line(kiv_binbuf *b, std::initializer_list<const char *> lead, const char *fmt, va_list ap)
{
    if (!b)
        return;
    std::vector<kiv_atom> atoms;
    for (const char *s : lead) {
        kiv_atom a;
        atom_setsym(&a, gensym(s));
        atoms.push_back(a);
    }
    std::vector<kiv_atom> rest = format_atoms(fmt, ap);
    atoms.insert(atoms.end(), rest.begin(), rest.end());
    binbuf_insert(b, nullptr, kiv_atom_long(atoms.size()), atoms.data());
}

kiv_textprefs_line g_filter = nullptr;

void filtered(kiv_atom_long ac, kiv_atom *av, int ended)
{
    if (g_filter)
        g_filter(ac, av, ended);
}

} // namespace

extern "C" KIV_EXPORT kiv_binbuf *textpreferences_open(void)
{
    return binbuf_new();
}

extern "C" KIV_EXPORT void textpreferences_add(kiv_binbuf *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_line(b, {"kiv"}, fmt, ap);
    va_end(ap);
}

extern "C" KIV_EXPORT void textpreferences_addoption(kiv_binbuf *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // With "sl", the symbol size and 12, the line is: kiv setoption size 12;
    add_line(b, {"kiv", "setoption"}, fmt, ap);
    va_end(ap);
}

extern "C" KIV_EXPORT void textpreferences_addraw(kiv_binbuf *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_line(b, {}, fmt, ap);
    va_end(ap);
}

extern "C" KIV_EXPORT void textpreferences_addrect(kiv_binbuf *b, const char *name, short a, short b2, short c,
                                                   short d)
{
    if (!b || !name)
        return;
    kiv_atom av[6];
    atom_setsym(av, gensym("kiv"));
    atom_setsym(av + 1, gensym(name));
    atom_setlong(av + 2, a);
    atom_setlong(av + 3, b2);
    atom_setlong(av + 4, c);
    atom_setlong(av + 5, d);
    binbuf_insert(b, nullptr, 6, av);
}

extern "C" KIV_EXPORT kiv_err textpreferences_write(kiv_binbuf *b, const char *filename, short path)
{
    if (!b || !filename)
        return KIV_ERR_GENERIC;
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long size = 0;
    if (!h || binbuf_totext(b, h, &size) != 0) {
        if (h)
            sysmem_freehandle(h);
        return KIV_ERR_OUT_OF_MEM;
    }
    // An empty buffer still writes a file, of length 0, without touching the handle's data.
    kiv_err e = file_write_replacing(filename, path, KIV_TYPE_TEXT, size > 0 ? h->data : "", size_t(size), -1,
                                     nullptr);
    sysmem_freehandle(h);
    if (e)
        object_error(nullptr, "error %d writing %s", int(e), filename);
    return e;
}

extern "C" KIV_EXPORT kiv_err textpreferences_close(kiv_binbuf *b, const char *filename, short path)
{
    if (!b)
        return KIV_ERR_GENERIC;
    kiv_err e = textpreferences_write(b, filename, path);
    // Freed even when the write failed, so the caller must not use the buffer again whatever the
    // result.
    freeobject(b);
    return e;
}

extern "C" KIV_EXPORT kiv_err textpreferences_readwith(const char *filename, short path, short flags,
                                                       kiv_textprefs_line fn)
{
    // A non-zero path reads nothing and still counts as success.
    if (path != 0)
        return 0;
    short folder = 0;
    if (kiv_err e = preferences_folder("", 1, &folder); e != 0) {
        if (flags) {
            post_bug("%s", kObsolete);
            return KIV_ERR_GENERIC;
        }
        return e;
    }
    char name[256];
    // Cut to 255 characters. A name that is empty or has a slash is refused below, so the file
    // must lie directly in the settings folder.
    std::snprintf(name, sizeof name, "%s", filename ? filename : "");
    char full[KIV_PATH_MAX];
    kiv_uint32 type = 0;
    if (!name[0] || std::strchr(name, '/') || path_topathname(folder, name, full) != 0 ||
        path_getpatchertype(name, folder, &type) != 0) {
        if (flags)
            post_bug("%s", kObsolete);
        return KIV_ERR_GENERIC;
    }
    // Put back after the load, so a default path changed while loading does not outlast it.
    short saved = path_getdefault();
    // A line sent as a message may start another read, so the filter in force is kept and
    // restored; the outer read then goes on with its own.
    kiv_textprefs_line before = g_filter;
    g_filter = fn;
    // fn plays a part for text files only; a file of another type is loaded without it.
    if (type == KIV_TYPE_TEXT)
        fileload_textmessages(name, folder, fn ? filtered : nullptr);
    else
        fileload_loadwithplaceholders(name, folder, type);
    g_filter = before;
    path_setdefault(saved, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_err textpreferences_read(const char *filename, short path, short flags)
{
    return textpreferences_readwith(filename, path, flags, nullptr);
}

extern "C" KIV_EXPORT kiv_err textpreferences_default(void)
{
    post_bug("%s", kObsolete);
    return KIV_ERR_GENERIC;
}
