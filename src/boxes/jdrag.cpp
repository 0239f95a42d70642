// The drag state "jdrag" and its records: items ("dragitem") pointing to
// item descriptions ("urldrag", "filedrag", "colordrag" or a source's own
// object), drop actions ("dropaction"), the drop position, and the calls
// that make boxes at a drop and run the chosen action. The class-init is
// last.
#include "boxes/jdrag.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_seams.h"
#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "patcher/controller/jpatchercontroller.h"

#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Keeps one shared drag state, g_drag, from the start of a drag to its drop. A source fills it
// with items through jdrag_urldragitem, jdrag_colordragitem, jdrag_forfiles or jdrag_additem, and
// the state is known outside by a text token that jdrag_fromstring turns back into the pointer.
// Possible targets test the items with jdrag_matchdragrole and queue actions, then
// jdrag_process_drop picks one action and sends its selector to the receiver, which can call the
// jdrag_create functions to make boxes. jdrag_classinit has to succeed first: until then jdrag_get
// returns null.
kiv_class *g_jdrag = nullptr, *g_item = nullptr, *g_action = nullptr, *g_url = nullptr, *g_file = nullptr,
          *g_color = nullptr;
kiv_jdrag *g_drag = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Flags decide who owns object, as item_free reads them: bit 1 or 2 leaves it alone, bit 4 marks
// plain sysmem memory, and no such bit means an object to free.
struct DragItem {
    kiv_object ob;
    void *object;
    kiv_uint32 flags;
};

// The url string belongs to the record and is freed with it. dragrole is what jdrag_matchdragrole
// compares.
struct UrlDrag {
    kiv_object ob;
    kiv_symbol *dragrole;
    kiv_string *url;
    kiv_symbol *name;
};

struct FileDrag {
    kiv_object ob;
    kiv_symbol *dragrole;
    kiv_symbol *name;
    kiv_symbol *key;
};

// Color is stored as red, green, blue, alpha, while key is the same colour as hexadecimal text
// with alpha first.
struct ColorDrag {
    kiv_object ob;
    kiv_symbol *dragrole;
    double color[4];
    kiv_symbol *key;
    kiv_symbol *label;
};

// ---- the records ----

void item_free(DragItem *x)
{
    // Bits 1 and 2 win over bit 4: flags 5 gives 5 & 3 = 1, so the object is kept, while flags 4
    // frees it as memory and flags 0 as an object.
    if (!x->object || (x->flags & 3))
        return;
    if (x->flags & 4)
        sysmem_freeptr(x->object);
    else
        freeobject(x->object);
}

void action_free(kiv_dropaction *x)
{
    // Only the text is released here. The target and argument are plain pointers that the action
    // doesn't own.
    sysmem_freeptr(x->description);
}

void url_free(UrlDrag *x)
{
    if (x->url)
        freeobject(x->url);
}

// The result goes out through the pointer, and a missing name becomes the empty symbol, so callers
// can read its text without a null test.
void *url_getname(UrlDrag *x, kiv_symbol **out)
{
    if (out)
        *out = x->name ? x->name : S("");
    return nullptr;
}

void *file_getname(FileDrag *x, kiv_symbol **out)
{
    if (out)
        *out = x->name ? x->name : S("");
    return nullptr;
}

void *file_setname(FileDrag *x, kiv_symbol *name)
{
    // A null name leaves the old one in place. jdrag_resolvefilename relies on this method to
    // shorten a file item's name.
    if (name)
        x->name = name;
    return nullptr;
}

// Text with the prefix "object:" becomes an object drag: "object:metro" gets the role "object" and
// the name "metro". Other text gets the role "url" and an empty name. In both cases url holds the
// whole text, which jdrag_urldragitem compares later.
void *url_make(const char *text)
{
    auto *x = static_cast<UrlDrag *>(object_alloc(g_url));
    if (!x)
        return nullptr;
    x->url = string_new(text);
    if (!std::strncmp(text, "object:", 7)) {
        x->dragrole = S("object");
        x->name = S(text + 7);
    } else {
        x->dragrole = S("url");
        x->name = S("");
    }
    return x;
}

// The token: 128 random bits as hexadecimal, behind a fixed prefix.
void new_token(kiv_jdrag *d)
{
    // Both statics are set up on the first call and kept, so later tokens continue the same random
    // sequence.
    static std::random_device rd;
    static std::mt19937_64 gen(((uint64_t(rd()) << 32) ^ rd()));
    // The token is 38 characters long: 6 for the prefix and two zero-padded groups of 16 digits.
    std::snprintf(d->token, sizeof d->token, "jdrag:%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
}

// Builds the shared state on first use and returns the same pointer afterwards. It stays null
// while g_jdrag is unset, which is the case until the class-init has finished.
void *jdrag_make()
{
    if (!g_drag && g_jdrag) {
        g_drag = static_cast<kiv_jdrag *>(object_alloc(g_jdrag));
        if (g_drag) {
            g_drag->items = linklist_new();
            g_drag->actions = linklist_new();
            new_token(g_drag);
        }
    }
    return g_drag;
}

// Creating a "jdrag" gives no second instance: it empties the shared state and returns it, so
// items and actions of a current drag are lost.
void *jdrag_new()
{
    return jdrag_reset();
}

void jdrag_free(kiv_jdrag *x)
{
    if (x->items)
        object_free(x->items);
    if (x->actions)
        object_free(x->actions);
    // The pointers are cleared, and g_drag with them when this is the shared state, so the next
    // jdrag_get builds a new one instead of returning freed memory.
    x->items = x->actions = nullptr;
    if (x == g_drag)
        g_drag = nullptr;
}

// Stores the position at which jdrag_process_drop opens the choice of actions.
void *m_setglobalcoords(kiv_jdrag *x, kiv_atom_long gx, kiv_atom_long gy)
{
    x->globalX = kiv_int32(gx);
    x->globalY = kiv_int32(gy);
    return nullptr;
}

// Methods return a pointer-sized value, so the 0 or 1 is widened to that size before the cast.
void *m_matchdragrole(kiv_jdrag *x, kiv_symbol *role, kiv_atom_long flags)
{
    return reinterpret_cast<void *>(kiv_ptr_int(jdrag_matchdragrole(x, role, int(flags))));
}

void *m_getobject(kiv_jdrag *x, kiv_atom_long index)
{
    return jdrag_getobject(x, index);
}

// The item's name ("getname"), or the empty symbol.
kiv_symbol *item_name(void *o)
{
    // Starts as null so that an object which doesn't fill it in is noticed below and gets the
    // empty symbol.
    kiv_symbol *name = nullptr;
    if (o && !object_isnogood(o))
        object_method(o, S("getname"), &name);
    return name ? name : S("");
}

// The common bounds check for items: a null state, a missing list, a negative index or one past
// the end gives null, so callers can pass any index.
DragItem *item_at(kiv_jdrag *d, kiv_atom_long index)
{
    if (!d || !d->items || index < 0 || index >= linklist_getsize(d->items))
        return nullptr;
    return static_cast<DragItem *>(linklist_getindex(d->items, kiv_int32(index)));
}

// The box location when its box is still there; unset otherwise.
void *box_location(kiv_jdrag *d)
{
    if (d->boxLocation && !object_islive(d->boxLocation, d->boxSerial)) {
        d->boxLocation = nullptr;
        d->boxSerial = 0;
    }
    return d->boxLocation;
}

// Every "%s" of the text replaced by the name.
std::string fill_name(const char *text, const char *name)
{
    std::string out;
    for (const char *p = text; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            out += name;
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

// Uses sysmem memory because action_free releases the description with sysmem_freeptr. The size
// includes the ending zero, and the result is null when memory runs out.
char *copy_text(const std::string &s)
{
    auto *t = static_cast<char *>(sysmem_newptr(kiv_atom_long(s.size() + 1)));
    if (t)
        std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

} // namespace

// ---- the drag state ----

kiv_jdrag *jdrag_get(void)
{
    return static_cast<kiv_jdrag *>(jdrag_make());
}

// Starts a new drag in the same object, so pointers to the state stay valid while its old items
// and actions are freed. The drop position, the global position and the box location are left as
// they were.
kiv_jdrag *jdrag_reset(void)
{
    kiv_jdrag *d = jdrag_get();
    if (!d)
        return nullptr;
    if (d->items)
        object_free(d->items);
    if (d->actions)
        object_free(d->actions);
    d->items = linklist_new();
    d->actions = linklist_new();
    // Without a key the next color or file drag can't be taken for the previous one. Callers that
    // use a key set it after the reset.
    d->contentKey = nullptr;
    d->forcemenu = 0;
    // A new token makes text from the earlier drag fail in jdrag_fromstring.
    new_token(d);
    return d;
}

// Drops the queued actions but keeps the items, the content key and the token, so the same drag
// can be offered to another target.
void jdrag_resetactions(kiv_jdrag *drag)
{
    if (!drag)
        return;
    if (drag->actions)
        object_free(drag->actions);
    drag->actions = linklist_new();
}

const char *jdrag_describe(kiv_jdrag *drag)
{
    // The buffer is shared by all calls: the returned text is valid until the next call, and a
    // caller that needs it longer must copy it. A null drag gives an empty string.
    static char buf[64];
    std::snprintf(buf, sizeof buf, "%s", drag ? drag->token : "");
    return buf;
}

// Returns the state only for the exact current token. Null, other text, or a token from before the
// last reset gives null, and no state is created here.
kiv_jdrag *jdrag_fromstring(const char *text)
{
    if (!text || !g_drag || !g_drag->token[0])
        return nullptr;
    return std::strcmp(text, g_drag->token) == 0 ? g_drag : nullptr;
}

// The item takes the object over according to the flags explained at DragItem. When the call
// returns early, nothing was added and the object remains with the caller.
void jdrag_additem(kiv_jdrag *drag, void *object, kiv_uint32 flags)
{
    if (!drag || !drag->items || !g_item)
        return;
    auto *it = static_cast<DragItem *>(object_alloc(g_item));
    if (!it)
        return;
    it->object = object;
    it->flags = flags;
    linklist_append(drag->items, it);
}

// Starts a drag for a text, or continues the current one: if the first item already holds the same
// url, the items, actions and token are kept. This comparison uses the item itself because url
// drags set no content key.
const char *jdrag_urldragitem(const char *text)
{
    if (!text)
        text = "";
    kiv_jdrag *d = jdrag_get();
    if (!d)
        return "";
    if (DragItem *first = item_at(d, 0))
        if (first->object && object_class(first->object) == g_url) {
            auto *u = static_cast<UrlDrag *>(first->object);
            if (u->url && !std::strcmp(string_getptr(u->url), text))
                return jdrag_describe(d);
        }
    // Made before the reset, so text that points into the old item's string is read while that
    // item still exists.
    void *u = url_make(text);
    jdrag_reset();
    jdrag_additem(d, u, 0);
    return jdrag_describe(d);
}

// The colour rounded to bytes is the identity of the drag. The same key keeps the items and the
// token and only updates the label, and another key starts a new drag.
const char *jdrag_colordragitem(kiv_symbol *label, double r, double g, double b, double a)
{
    kiv_jdrag *d = jdrag_get();
    if (!d)
        return "";
    auto byte = [](double v) {
        // A value that is not finite becomes 0 before the rounding, since lround has no defined
        // result for it.
        v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
        return unsigned(std::lround(v * 255.0));
    };
    char hex[16];
    // Alpha comes first, the order jdrag_fortext reads back. Red 1, green 0.5, blue 0 and alpha 1
    // give "ffff8000", as 0.5 * 255 = 127.5 rounds to 128, which is 80 in hexadecimal.
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", byte(a), byte(r), byte(g), byte(b));
    kiv_symbol *key = S(hex);
    if (!label)
        label = S("");
    // Symbols are unique for their text, so comparing pointers compares the keys.
    if (d->contentKey == key) {
        if (DragItem *first = item_at(d, 0))
            if (first->object && !object_isnogood(first->object))
                object_attr_setsym(first->object, S("label"), label);
        return jdrag_describe(d);
    }
    jdrag_reset();
    // Has to follow the reset, which clears the key.
    d->contentKey = key;
    auto *c = static_cast<ColorDrag *>(object_alloc(g_color));
    if (c) {
        c->dragrole = S("color");
        c->color[0] = r;
        c->color[1] = g;
        c->color[2] = b;
        c->color[3] = a;
        c->key = key;
        c->label = label;
        jdrag_additem(d, c, 0);
    }
    return jdrag_describe(d);
}

// Splits text into colour and url drags. "color: ffff8000" is read as alpha ff, red ff, green 80
// and blue 00, and dividing by 255 lets jdrag_colordragitem arrive at the same key again. Null
// text goes on as a url drag with empty text.
const char *jdrag_fortext(const char *text)
{
    if (text && !std::strncmp(text, "color:", 6)) {
        const char *h = text + 6;
        while (*h == ' ')
            h++;
        unsigned long argb = std::strtoul(h, nullptr, 16);
        return jdrag_colordragitem(S(""), double((argb >> 16) & 0xFF) / 255.0, double((argb >> 8) & 0xFF) / 255.0,
                                   double(argb & 0xFF) / 255.0, double((argb >> 24) & 0xFF) / 255.0);
    }
    return jdrag_urldragitem(text);
}

// Gives the 16 digest bytes as 32 lowercase digits, or an empty string when the digest can't be
// computed. jdrag_forfiles uses it as a short identity for a list of names.
std::string jdrag_md5hex(const std::string &bytes)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_md5(), nullptr))
        return {};
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < n; i++) {
        std::snprintf(two, sizeof two, "%02x", md[i]);
        out += two;
    }
    return out;
}

// The key comes from the names in their given order, so the same files in another order normally
// count as a new drag. With changed at 1 the returned state has no items and the caller has to add
// them; with 0 the earlier items are still there.
kiv_jdrag *jdrag_forfiles(const std::vector<std::string> &names, kiv_symbol **key, unsigned char *changed)
{
    std::string joined;
    for (const std::string &n : names)
        joined += n;
    kiv_symbol *k = S(jdrag_md5hex(joined).c_str());
    if (key)
        *key = k;
    if (changed)
        *changed = 1;
    if (g_drag && g_drag->contentKey == k) {
        if (changed)
            *changed = 0;
        return g_drag;
    }
    kiv_jdrag *d = jdrag_reset();
    if (d)
        d->contentKey = k;
    return d;
}

// The caller gets an array of symbols allocated with sysmem and has to free it. An empty list
// leaves both outputs untouched, so they need a value beforehand.
void jdrag_filestoatoms(const std::vector<std::string> &names, kiv_atom_long *ac, kiv_atom **av)
{
    if (names.empty() || !ac || !av)
        return;
    *av = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(names.size() * sizeof(kiv_atom))));
    if (!*av)
        return;
    *ac = kiv_atom_long(names.size());
    for (size_t i = 0; i < names.size(); i++) {
        std::string n = names[i];
        bool high = false;
        for (unsigned char ch : n)
            high = high || ch >= 128;
        // Composes accents so that equal names become equal symbols: "e" followed by a combining
        // acute accent turns into the single character. Pure ASCII names need no such step, and a
        // failed conversion keeps the name.
        if (high)
            if (utf8proc_uint8_t *nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(n.c_str()))) {
                n = reinterpret_cast<const char *>(nfc);
                // utf8proc allocates its result with malloc, so it's freed with free and not with
                // the sysmem call.
                std::free(nfc);
            }
        if (n.size() > 2047)
            n.resize(2047);
        std::string conformed(KIV_PATH_MAX + n.size() + 1, '\0');
        // Reading the result back through c_str drops the unused zeros at the end of the buffer.
        // If the call fails, the name stays as it was.
        if (path_nameconform(n.c_str(), conformed.data(), KIV_PATH_STYLE_NATIVE_WIN, 3) == 0)
            n = conformed.c_str();
        atom_setsym(*av + i, S(n.c_str()));
    }
}

// Shortens an item's full path to its bare file name, but only if a search for that name leads to
// the same folder. Otherwise the full path has to stay, because the short name would find another
// file or none.
void jdrag_resolvefilename(void *item)
{
    if (!item || object_isnogood(item))
        return;
    const std::string name = item_name(item)->name;
    if (name.empty() || name.size() >= KIV_PATH_MAX)
        return;
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX] = {0};
    short folder = 0;
    if (path_idfromfoldername(name.c_str(), &rec, file) == 0) {
        folder = path_findrecord(&rec);
        if (folder == 0)
            folder = path_addrecord(&rec);
    }
    // (this path table numbers folders below zero: only 0 means none)
    if (folder == 0 || !file[0])
        std::snprintf(file, sizeof file, "%s", name.c_str());
    path_name_fixencoding(file);
    char found[KIV_PATH_MAX];
    // The search gets its own copy, so file keeps the name that is handed to "setname" below.
    std::snprintf(found, sizeof found, "%s", file);
    short path = 0;
    kiv_uint32 type = 0;
    if (!file[0])
        return;
    // the project of the current call first, when missing files are searched
    void *project = kiv::files::search_for_missing() ? kiv::kernel_hooks.context_project() : nullptr;
    const kiv_err e = project
                          ? kiv::kernel_hooks.project_locatefile(project, found, &path, &type, nullptr, 0, nullptr, 9)
                          : locatefile_search(found, &path, &type, nullptr, 0, 9);
    // A folder of 0 means the path could not be split. In that case file holds the whole name and
    // the item is left unchanged.
    if (e == 0 && folder != 0 && path == folder)
        object_method(item, S("setname"), S(file));
}

// Fills in defaults for null arguments: an empty name and the role "file". The result is null if
// the class isn't ready or memory runs out.
void *jdrag_newfiledrag(kiv_symbol *name, kiv_symbol *role, kiv_symbol *key)
{
    auto *f = g_file ? static_cast<FileDrag *>(object_alloc(g_file)) : nullptr;
    if (f) {
        f->name = name ? name : S("");
        f->dragrole = role ? role : S("file");
        f->key = key;
    }
    return f;
}

// ---- items ----

kiv_atom_long jdrag_itemcount(kiv_jdrag *drag)
{
    return drag && drag->items ? linklist_getsize(drag->items) : 0;
}

// The pointer is borrowed: the item still owns the object, and a reset can free it.
void *jdrag_getobject(kiv_jdrag *drag, kiv_atom_long index)
{
    DragItem *it = item_at(drag, index);
    return it ? it->object : nullptr;
}

// Style 0 adds quotes only around names with white space. Other styles always quote, and put
// escaped quotes inside when there is white space: a b becomes "\"a b\"", while ab becomes "ab".
// An empty name is never quoted. The text lies in a static buffer that the next call overwrites.
const char *jdrag_getitemstring(kiv_jdrag *drag, kiv_atom_long index, int quote, int style)
{
    static std::string buf;
    DragItem *it = item_at(drag, index);
    const char *name = it ? item_name(it->object)->name : "";
    buf = name;
    if (quote && name[0]) {
        bool blank = false;
        for (const char *p = name; *p; p++)
            if (std::isspace(static_cast<unsigned char>(*p)))
                blank = true;
        if (blank)
            buf = style == 0 ? "\"" + buf + "\"" : "\"\\\"" + buf + "\\\"\"";
        else if (style != 0)
            buf = "\"" + buf + "\"";
    }
    return buf.c_str();
}

void jdrag_getlocation(kiv_jdrag *drag, void *, double *x, double *y)
{
    if (x)
        *x = drag ? drag->locationX : 0;
    if (y)
        *y = drag ? drag->locationY : 0;
}

void jdrag_setboxlocation(kiv_jdrag *drag, void *box)
{
    if (!drag)
        return;
    drag->boxLocation = box;
    // The serial is kept with the pointer so that box_location can tell later whether the box
    // still exists.
    drag->boxSerial = box ? object_serial(box) : 0;
}

// With bit 1 of flags, one matching item is enough; without it, every item has to match. An empty
// drag gives 0 in both modes, so a target can't accept a drag that has nothing in it.
kiv_atom_long jdrag_matchdragrole(kiv_jdrag *drag, kiv_symbol *role, int flags)
{
    const kiv_atom_long n = jdrag_itemcount(drag);
    if (n == 0)
        return 0;
    kiv_atom want;
    atom_setsym(&want, role);
    const bool any = flags & 1;
    for (kiv_atom_long i = 0; i < n; i++) {
        // An item with no object or without a "dragrole" value counts as not matching, which ends
        // the loop with 0 when all must match.
        void *o = jdrag_getobject(drag, i);
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        bool match = false;
        if (o && !object_isnogood(o) && object_attr_getvalueof(o, S("dragrole"), &ac, &av) == 0 && ac > 0)
            match = atom_equals(av, &want);
        // The attribute call allocates the array because av starts as null, so it's freed on each
        // turn before either return.
        if (av)
            sysmem_freeptr(av);
        if (any && match)
            return 1;
        if (!any && !match)
            return 0;
    }
    return any ? 0 : 1;
}

// Removes the folders, then the extension if it belongs to one of the listed file types.
// "C:/work/beat.json" becomes "beat.json" and, when the lookup knows the extension, "beat". Other
// extensions remain part of the name.
kiv_symbol *jdrag_getitembasename(kiv_jdrag *drag, kiv_atom_long index)
{
    DragItem *it = item_at(drag, index);
    std::string name = it ? item_name(it->object)->name : "";
    const bool path = !name.empty() && (name[0] == ':' || name.rfind("./", 0) == 0 || name.rfind(".\\", 0) == 0 ||
                                        name.find_first_of("/:\\") != std::string::npos);
    if (path) {
        size_t cut = name.find_last_of("/:\\");
        if (cut != std::string::npos)
            name = name.substr(cut + 1);
    }
    const size_t dot = name.rfind('.');
    // A dot at position 0 starts a hidden file's name and is not an extension; cutting there would
    // leave an empty name.
    if (dot != std::string::npos && dot > 0) {
        static const char *const kinds[] = {"JSON", "kivb", "TEXT", "PlxX", "kPrj", "kZip", "kLsn", "kPak"};
        kiv_uint32 types[8];
        // Packs four characters into one number with the first in the highest byte: "JSON" gives
        // 0x4A534F4E.
        for (int i = 0; i < 8; i++)
            types[i] = kiv_uint32(kinds[i][0]) << 24 | kiv_uint32(kinds[i][1]) << 16 | kiv_uint32(kinds[i][2]) << 8 |
                       kiv_uint32(kinds[i][3]);
        // The lookup takes a writable buffer, so it works on a copy and name stays intact for the
        // cut.
        std::string copy = name;
        if (fileformat_lookup(copy.data(), types, 8, 0))
            name = name.substr(0, dot);
    }
    return S(name.c_str());
}

// Returns one symbol for each item in an array that the caller frees. An empty drag is no error:
// it gives 0 atoms and a null array.
kiv_err jdrag_getitemnames(kiv_jdrag *drag, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    const kiv_atom_long n = jdrag_itemcount(drag);
    *ac = n;
    *av = n ? static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom)))) : nullptr;
    if (n && !*av) {
        *ac = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    for (kiv_atom_long i = 0; i < n; i++)
        atom_setsym(*av + i, item_name(jdrag_getobject(drag, i)));
    return 0;
}

// ---- actions ----

kiv_dropaction *dropaction_new(kiv_jdrag *drag, const char *description, kiv_symbol *selector, void *target,
                               void *argument, unsigned char perItem)
{
    if (!drag || !drag->actions || !g_action)
        return nullptr;
    auto *a = static_cast<kiv_dropaction *>(object_alloc(g_action));
    if (!a)
        return nullptr;
    a->drag = drag;
    a->description = copy_text(description ? description : "");
    a->selector = selector;
    a->target = target;
    a->argument = argument;
    a->perItem = perItem;
    linklist_append(drag->actions, a);
    return a;
}

void jdrag_add(kiv_jdrag *drag, void *target, kiv_symbol *selector, const char *description, void *argument)
{
    dropaction_new(drag, description, selector, target, argument, 0);
}

namespace {

// A null or invalid patcher counts as not locked.
bool patcher_locked(void *patcher)
{
    return patcher && !object_isnogood(patcher) && object_attr_getlong(patcher, S("locked")) != 0;
}

// Queues the read action first, which makes it the default, then the offer to connect a message
// box, which changes the patcher and is therefore left out when it's locked or there is no box.
void add_standard(kiv_jdrag *drag, void *box, kiv_symbol *message, const char *readtext, kiv_symbol *readsel,
                  void *readtarget)
{
    const char *name = item_name(jdrag_getobject(drag, 0))->name;
    const char *msg = message ? message->name : "";
    // Room for both inserted texts plus 256 bytes for the sentence around them, which may be
    // longer once translated.
    const size_t room = std::strlen(name) + std::strlen(msg) + 256;
    std::string buf(room, '\0');
    // A text with a single "%s" uses the name only, as printf formats ignore surplus arguments.
    // That is why the name comes before the message here, whereas the connect text takes them the
    // other way round.
    snprintf_tr(buf.data(), room, readtext, name, msg);
    dropaction_new(drag, buf.c_str(), readsel, readtarget, message, 0);
    if (box && !patcher_locked(jbox_get_patcher(box))) {
        snprintf_tr(buf.data(), room, "Connect a message box containing %s %s to this object", msg, name);
        dropaction_new(drag, buf.c_str(), S("drag_jbox_connect"), box, message, 0);
    }
}

} // namespace

void jdrag_box_add(kiv_jdrag *drag, void *box, kiv_symbol *message)
{
    add_standard(drag, box, message, "Read %s into this object (using message %s)", S("drag_jbox_message"), box);
}

// Works from the object instead of its box, which is looked up under "#B". Without a valid box
// only the read action is queued.
void jdrag_object_add(kiv_jdrag *drag, void *object, kiv_symbol *message)
{
    void *box = nullptr;
    if (object && !object_isnogood(object))
        object_obex_lookup(object, S("#B"), &box);
    add_standard(drag, box && !object_isnogood(box) ? box : nullptr, message, "Read %s into this object",
                 S("drag_newobj_message"), nullptr);
}

// ---- making boxes at the drop ----

void *jdrag_createobject(kiv_jdrag *drag, void *view, kiv_dictionary *box, kiv_atom_long index)
{
    if (!drag || !box || !view)
        return nullptr;
    double x = drag->locationX + 25.0 * double(index), y = drag->locationY + 25.0 * double(index);
    kiv_int32 flags = 1;
    if (void *near = box_location(drag)) {
        kiv_rect r{0, 0, 0, 0};
        // The rectangle has to match the mode of the view, because a box can have different places
        // in presentation and patching.
        object_attr_get_rect(near, S(patcherview_get_presentation(view) ? "presentation_rect" : "patching_rect"), &r);
        // The location serves for one creation only and is cleared, so a later one falls back to
        // the drop position.
        drag->boxLocation = nullptr;
        drag->boxSerial = 0;
        x = r.x + 25.0 * double(index);
        // Places the new box 40 units above the near one: a box at 200, 300 with index 0 gives
        // 200, 260.
        y = r.y + 25.0 * double(index) - 40.0;
        flags |= 32;
    }
    if (drag->selectDropped)
        flags |= 2064;
    // A dictionary that brings its own rectangle keeps it, and the computed position is dropped.
    if (!dictionary_hasentry(box, S("patching_rect"))) {
        kiv_atom at[2];
        atom_setfloat(at, x);
        atom_setfloat(at + 1, y);
        dictionary_appendatoms(box, S("patching_position"), 2, at);
    }
    void *c = jpatcher_get_controller(patcherview_get_patcher(view));
    if (!c)
        return nullptr;
    // The controller knows the view only during the creation and is reset afterwards, so it holds
    // no pointer to a view that may close.
    jpatchercontroller_setpatcherview(c, view);
    void *made = jpatchercontroller_createobject(c, box, flags);
    jpatchercontroller_setpatcherview(c, nullptr);
    if (made)
        if (void *o = jdrag_getobject(drag, index); o && !object_isnogood(o))
            object_method(o, S("dragobjectcreated"), made);
    return made;
}

namespace {

// The dictionary belongs to this function and is freed whether or not the box could be made.
void *create_with_text(kiv_jdrag *drag, void *view, const char *kivclass, const std::string &text,
                       kiv_atom_long index)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, S("kivclass"), S(kivclass));
    dictionary_appendstring(d, S("text"), text.c_str());
    void *made = jdrag_createobject(drag, view, d, index);
    freeobject(d);
    return made;
}

} // namespace

// Joins class and arguments with a space: "metro" and "500" give the box text "metro 500".
void *jdrag_createnewobj(kiv_jdrag *drag, void *view, const char *classname, const char *args, kiv_atom_long index)
{
    std::string text = classname ? classname : "";
    text += " ";
    text += args ? args : "";
    return create_with_text(drag, view, "newobj", text, index);
}

// The selector and the atoms become the message text: "set" with 1 and 2 gives "set 1 2". If the
// atoms can't be turned into text, the box holds just the selector.
void *jdrag_createmessage(kiv_jdrag *drag, void *view, kiv_symbol *selector, kiv_atom_long ac, kiv_atom *av,
                          kiv_atom_long index)
{
    std::string text = selector ? selector->name : "";
    if (ac > 0 && av) {
        kiv_atom_long size = 0;
        char *t = nullptr;
        if (atom_gettext(ac, av, &size, &t, KIV_GETTEXT_FLOAT_2) == 0 && t) {
            text += " ";
            text += t;
        }
        if (t)
            sysmem_freeptr(t);
    }
    return create_with_text(drag, view, "message", text, index);
}

// ---- icons and the drop ----

void jdrag_neutralcolor(double rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = 0.5;
    rgba[3] = 1.0;
}

namespace {

// The one icon of every action that shows no colour: fully transparent.
kiv_jsurface *clear_icon()
{
    static kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 10, 10);
    return s;
}

} // namespace

// An action that applies a colour gets a 10 by 10 square in the target's present colour, with the
// attribute's name taken from the action's argument. That surface belongs to the caller, but the
// shared clear icon does not. The image is null if the surface can't be made.
void jdrag_actionicon(kiv_dropaction *action, void **image)
{
    if (!image)
        return;
    *image = nullptr;
    if (!action || action->selector != S("drag_applycolor")) {
        *image = clear_icon();
        return;
    }
    double c[4];
    void *t = action->target;
    auto *attr = static_cast<kiv_symbol *>(action->argument);
    // Fewer than 4 values would leave part of c unset, so such an attribute shows the neutral
    // grey.
    if (!t || object_isnogood(t) || !attr || object_attr_getdouble_array(t, attr, 4, c) < 4)
        jdrag_neutralcolor(c);
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 10, 10);
    if (!s)
        return;
    kiv_jrgba col{c[0], c[1], c[2], c[3]};
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            jgraphics_image_surface_set_pixel(s, x, y, col);
    *image = s;
}

// Records the position, chooses an action and runs it. The first action is taken directly unless
// at least two exist and either the alt key is held or forcemenu is set.
void jdrag_process_drop(kiv_jdrag *drag, void *receiver, void *view, void *, void *, double x, double y)
{
    if (!drag)
        return;
    // Rounds halves upwards on both sides of zero: 10.5 gives 11 and -2.5 gives -2.
    drag->locationX = kiv_int32(std::floor(x + 0.5));
    drag->locationY = kiv_int32(std::floor(y + 0.5));
    kiv::boxes::DropChoice &ui = kiv::boxes::drop_choice();
    const bool alt = ui.alt_held();
    if (alt)
        ui.raise_first_window();
    const kiv_atom_long n = drag->actions ? linklist_getsize(drag->actions) : 0;
    kiv_atom_long chosen = 0;
    if (n >= 2 && (alt || drag->forcemenu)) {
        const char *first = item_name(jdrag_getobject(drag, 0))->name;
        std::vector<kiv::boxes::DropChoiceItem> items;
        for (kiv_atom_long i = 0; i < n; i++) {
            auto *a = static_cast<kiv_dropaction *>(linklist_getindex(drag->actions, kiv_int32(i)));
            void *icon = nullptr;
            jdrag_actionicon(a, &icon);
            items.push_back({int(i + 1), fill_name(a->description ? a->description : "", first),
                             static_cast<kiv_jsurface *>(icon)});
        }
        // Entries are numbered from 1, so a result of 0 becomes -1, fails the range check below
        // and runs nothing.
        chosen = ui.choose(items, drag->globalX, drag->globalY) - 1;
        for (auto &it : items)
            if (it.icon && it.icon != clear_icon())
                jgraphics_surface_destroy(it.icon);
    }
    auto *a = chosen >= 0 && chosen < n && drag->actions
                  ? static_cast<kiv_dropaction *>(linklist_getindex(drag->actions, kiv_int32(chosen)))
                  : nullptr;
    if (!a)
        return;
    // The action may free the receiver (and a later reset the action): keep what the runs need.
    kiv_symbol *selector = a->selector;
    void *argument = a->argument;
    // An action marked perItem runs once for each item, with the counter telling the receiver
    // which one is meant. Others run once, with counter 0.
    const kiv_atom_long runs = a->perItem ? jdrag_itemcount(drag) : 1;
    const uint64_t serial = object_serial(receiver);
    for (kiv_atom_long counter = 0; counter < runs; counter++) {
        // Tested before every run, since the run before it may have deleted the receiver.
        if (!object_islive(receiver, serial)) {
            object_warn(nullptr, "method %s called on invalid object", selector->name);
            break;
        }
        // Set back to 1 for each run, then the first item may change it through "selectdropped".
        // jdrag_createobject reads the value while the action runs.
        drag->selectDropped = 1;
        if (void *o = jdrag_getobject(drag, 0); o && !object_isnogood(o))
            object_method(o, S("selectdropped"), &drag->selectDropped);
        object_method(receiver, selector, drag, reinterpret_cast<void *>(kiv_ptr_int(counter)), view, argument);
    }
}

// Creates and registers the six classes. A second call after success does nothing and returns 0.
kiv_err jdrag_classinit()
{
    if (g_jdrag)
        return 0;
    kiv_symbol *nobox = S("nobox"), *sym = S("symbol");
    kiv_class *d = class_new("jdrag", kmeth(jdrag_new), kmeth(jdrag_free), sizeof(kiv_jdrag), nullptr, 0);
    kiv_class *i = class_new("dragitem", nullptr, kmeth(item_free), sizeof(DragItem), nullptr, 0);
    kiv_class *a = class_new("dropaction", nullptr, kmeth(action_free), sizeof(kiv_dropaction), nullptr, 0);
    kiv_class *u = class_new("urldrag", nullptr, kmeth(url_free), sizeof(UrlDrag), nullptr, 0);
    kiv_class *f = class_new("filedrag", nullptr, nullptr, sizeof(FileDrag), nullptr, 0);
    kiv_class *c = class_new("colordrag", nullptr, nullptr, sizeof(ColorDrag), nullptr, 0);
    if (!d || !i || !a || !u || !f || !c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(d, kmeth(m_setglobalcoords), "setglobalcoords", KIV_A_LONG, KIV_A_LONG, 0);
    class_addmethod(d, kmeth(m_matchdragrole), "matchdragrole", KIV_A_CANT, 0);
    class_addmethod(d, kmeth(m_getobject), "getobject", KIV_A_CANT, 0);
    // The attribute reads and writes the field directly at its offset, so the type named here must
    // keep the size of the struct's field. The same holds for the attributes below.
    class_addattr(d, attr_offset_new("forcemenu", S("char"), 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(kiv_jdrag, forcemenu))));

    class_addattr(u, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, kiv_uint32(offsetof(UrlDrag, dragrole))));
    class_addattr(u, attr_offset_new("url", S("object"), 0, nullptr, nullptr, kiv_uint32(offsetof(UrlDrag, url))));
    // "getname" takes a raw pointer to fill in, as item_name passes it.
    class_addmethod(u, kmeth(url_getname), "getname", KIV_A_CANT, 0);

    class_addattr(f, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, kiv_uint32(offsetof(FileDrag, dragrole))));
    class_addmethod(f, kmeth(file_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(f, kmeth(file_setname), "setname", KIV_A_CANT, 0);

    class_addattr(c, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, kiv_uint32(offsetof(ColorDrag, dragrole))));
    class_addattr(c, attr_offset_array_new("color", S("float64"), 4, 0, nullptr, kmeth(jgraphics_attr_setrgba), 0,
                                           kiv_uint32(offsetof(ColorDrag, color))));
    class_attr_addattr_parse(c, "color", "paint", S("long"), 0, "1");
    class_addattr(c, attr_offset_new("label", sym, 0, nullptr, nullptr, kiv_uint32(offsetof(ColorDrag, label))));

    for (kiv_class *k : {d, i, a, u, f, c})
        if (kiv_err e = class_register(nobox, k); e != 0)
            return e;
    // The globals are set only after every class is registered. If one fails, they stay null and
    // the functions above return empty results instead of using half of the classes.
    g_item = i;
    g_action = a;
    g_url = u;
    g_file = f;
    g_color = c;
    g_jdrag = d;
    return 0;
}
