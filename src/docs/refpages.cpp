// Reference-page rules shared by the boxes, sidebars and documentation
// windows. Class information is never read from pages here: its entry points
// answer null and callers fall back on what they know.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Works out which name a class's reference page goes by and which of its methods stay out of it,
// using the name table, attributes on page items and messages to the object itself. The queries
// can come in any order and share no state with each other. The one global is this table, which
// init makes and shutdown frees; no query here reads it.
kiv_hashtab *g_classinfo = nullptr;

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

bool isset(void *item, const char *attr)
{
    return object_attr_getlong(item, S(attr)) != 0;
}

// True when the name table lists the file as made by the multichannel wrapper.
bool nametab_is_mcwrapped(const char *file)
{
    kiv_symbol *maker = nullptr;
    return nametab_classforfile(file, &maker) && maker == S("mc.wrapper~");
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *object_refpage_resolve_classname(kiv_symbol *name)
{
    if (!name)
        return name;
    if (name == S("trq.qt.movie") || name == S("trq.qt.grab") || name == S("trq.qt.record"))
        return name;
    char file[256] = "";
    if (nametab_lookup(file, name)) {
        // The table is asked twice: if "mc.x~" gives file "a", "a" gives "b" and "b" is a
        // wrapper's product, the result is "mc.b". If either later test fails, the "mc." name
        // comes back unchanged, not its file.
        if (!std::strncmp(name->name, "mc.", 3)) {
            char wrapped[256] = "";
            if (nametab_lookup(wrapped, S(file)) && nametab_is_mcwrapped(wrapped)) {
                char out[512];
                std::snprintf(out, sizeof out, "mc.%s", wrapped);
                return S(out);
            }
            return name;
        }
        return S(file);
    }
    if (name == S("jpatcher"))
        return S("patcher");
    return name;
}

extern "C" KIV_EXPORT kiv_atom_long object_refpage_getrefpagename(void *x, char *buf)
{
    if (!x || !buf || !object_serial(x))
        return 0;
    kiv_method m = zgetfn(x, S("refpagename"));
    if (!m)
        return 0;
    // Emptied first, so a method that writes nothing still leaves a valid string. The buffer's
    // size is not passed on, so the caller must leave room for whatever the object writes.
    buf[0] = '\0';
    return reinterpret_cast<kiv_atom_long>(object_method(x, S("refpagename"), buf));
}

extern "C" KIV_EXPORT int object_refpage_method_is_undocumented(void *x, void *item, kiv_atom_long flags)
{
    if (!item)
        return 0;
    if (isset(item, "undocumented") || isset(item, "obsolete"))
        return 1;
    // Bit 0x200 lets wrapper methods through and 0x400 snapshot ones; neither bit overrides the
    // two attributes tested above.
    if (!(flags & 0x200) && isset(item, "mcwrappermethod"))
        return 1;
    if (!(flags & 0x400) && isset(item, "snapshot"))
        return 1;
    kiv_symbol *hidden[32];
    kiv_atom_long n = object_attr_getsym_array(item, S("undocumentedfor"), 32, hidden);
    // The list names help names, so without a valid object that can give its own, nothing can
    // match and the item counts as documented.
    if (n <= 0 || !x || !object_serial(x) || !zgetfn(x, S("helpname")))
        return 0;
    char help[256] = "";
    object_method(x, S("helpname"), help);
    help[sizeof help - 1] = '\0';
    if (!help[0])
        return 0;
    kiv_symbol *h = S(help);
    for (kiv_atom_long i = 0; i < n; i++)
        if (hidden[i] == h)
            return 1;
    return 0;
}

extern "C" KIV_EXPORT int object_refpage_method_is_groupreference(void *, void *item)
{
    return item && isset(item, "groupreference") ? 1 : 0;
}

extern "C" KIV_EXPORT void *object_refpage_get_class_info(void *, kiv_atom_long)
{
    return nullptr;
}

extern "C" KIV_EXPORT void *object_refpage_get_class_info_fromclassname(kiv_symbol *, kiv_atom_long)
{
    return nullptr;
}

extern "C" KIV_EXPORT void *object_refpage_getobjectinfo(void *)
{
    return nullptr;
}

extern "C" KIV_EXPORT kiv_int32 rerand(void)
{
    return random_shuffled_next();
}

extern "C" KIV_EXPORT void object_refpage_shutdown(void)
{
    if (g_classinfo) {
        object_free(g_classinfo);
        g_classinfo = nullptr;
    }
    kiv_symbol *app = S("kiv");
    if (app->thing && object_serial(app->thing))
        object_method(app->thing, S("killjargon"));
    else
        object_warn(nullptr, "method %s called on invalid object", "killjargon");
}

extern "C" KIV_EXPORT void object_refpage_init(void)
{
    for (const char *t : {"mcwrappermethod", "snapshot", "trq.qt.movie", "trq.qt.grab", "trq.qt.record", "refpage",
                          "topic"})
        S(t);
    // A repeated init keeps the existing table, and since shutdown nulls the pointer, init after
    // shutdown makes a new one.
    if (!g_classinfo)
        g_classinfo = hashtab_new(59);
}
