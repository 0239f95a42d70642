// Box paths: a box named by its own id and the ids of the boxes that hold
// its patcher and theirs, outermost first, joined with "::". A path is built
// in a growing string and never cut: a cut path could name another box.
// Then the tests of special kinds of boxes.
#include "boxes/box_path.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *obex_entry(void *x, const char *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, S(key), &v) == 0 ? v : nullptr;
}

// The box that holds patcher p (and whether the level is indexed, with the
// object that hosts it), or null.
void *holder_of(void *p, bool *indexed, void **host)
{
    *indexed = false;
    *host = nullptr;
    if (void *b = object_attr_getobj(p, S("box")))
        return b;
    if (void *b = obex_entry(p, "###box###"))
        return b;
    void *a = nullptr;
    object_method(p, S("getassoc"), &a);
    if (!a || object_isnogood(a))
        return nullptr;
    if (void *b = obex_entry(a, "#B")) {
        *indexed = true;
        *host = a;
        return b;
    }
    if (!object_attr_get(a, S("owner")))
        return nullptr;
    void *o = object_attr_getobj(a, S("owner"));
    return o ? obex_entry(o, "#B") : nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *jbox_get_boxpath(void *box)
{
    if (!box)
        return S("");
    kiv_symbol *own = jbox_get_id(box);
    std::vector<std::string> names; // innermost first
    void *p = jbox_get_patcher(box);
    for (int depth = 0; p && depth < 256; depth++) {
        bool indexed = false;
        void *host = nullptr;
        void *b = holder_of(p, &indexed, &host);
        if (!b)
            break;
        kiv_symbol *id = jbox_get_id(b);
        std::string name = id ? id->name : "";
        if (indexed && object_getmethod(host, S("getindex"))) {
            auto i = reinterpret_cast<kiv_ptr_int>(object_method(host, S("getindex"), p));
            if (i > 0)
                name += "." + std::to_string(i);
        }
        names.push_back(name);
        p = object_attr_getobj(b, S("patcher"));
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += *it + "::";
    path += own ? own->name : "";
    return S(path.c_str());
}

namespace {

// The class name of the box's object.
kiv_symbol *object_kind(void *box)
{
    if (!box || object_isnogood(box))
        return nullptr;
    void *o = jbox_get_object(box);
    return object_classname(o && !object_isnogood(o) ? o : box);
}

} // namespace

extern "C" KIV_EXPORT int jbox_ispluginhost(void *box)
{
    return object_kind(box) == S("vst~") ? 1 : 0;
}

extern "C" KIV_EXPORT int jbox_isembeddedpatcher(void *box)
{
    kiv_symbol *k = object_kind(box);
    if (k == S("bpatcher"))
        return 1;
    if (k != S("jpatcher"))
        return 0;
    void *owner = jpatcher_get_box(jbox_get_object(box));
    return owner && !object_isnogood(owner) && isbpatcher(owner) ? 1 : 0;
}

extern "C" KIV_EXPORT int jbox_isdevice(void *box)
{
    kiv_symbol *k = object_kind(box);
    return k && (k == S("kiv~") || k == S("akvd~")) ? 1 : 0;
}
