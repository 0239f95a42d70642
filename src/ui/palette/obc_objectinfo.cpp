// "obc_objectinfo": one object the object browser lists (its class name,
// drag role, digest and object entry), which drags and reference pages ask
// for its name; its name, description (the digest) and display name are
// attributes for the menus that list records made by their suppliers.
#include "ui/palette/objdata.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct t_objectinfo {
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *dragrole;
    kiv_symbol *digest;
    kiv_dictionary *entry;
    kiv_symbol *displayname;
};

kiv_class *g_class = nullptr;

// The size of the buffer "refpagename" is given (object_refpage_getrefpagename's).
constexpr size_t kRefpageBuffer = 1024;

void *objectinfo_plainnew(void)
{
    return g_class ? object_alloc(g_class) : nullptr;
}

kiv_symbol *m_getname(t_objectinfo *x, kiv_symbol **out)
{
    if (out)
        *out = x->name;
    return x->name;
}

// 1 when the name was copied.
void *m_refpagename(t_objectinfo *x, char *buf)
{
    if (!buf)
        return nullptr;
    const char *text = x->name ? x->name->name : "";
    const size_t n = std::min(std::strlen(text), kRefpageBuffer - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

} // namespace

extern "C" KIV_EXPORT void *obc_objectinfo_new(kiv_dictionary *entry, kiv_symbol *dragrole)
{
    if (obc_objectinfo_classinit() != 0 || !entry)
        return nullptr;
    auto *x = static_cast<t_objectinfo *>(objectinfo_plainnew());
    if (!x)
        return nullptr;
    x->entry = entry;
    x->dragrole = dragrole ? dragrole : S("object");
    x->name = S("");
    dictionary_getsym(entry, S("name"), &x->name);
    dictionary_getsym(entry, S("digest"), &x->digest);
    return x;
}

extern "C" KIV_EXPORT kiv_err obc_objectinfo_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("obc_objectinfo", kmeth(objectinfo_plainnew), nullptr, sizeof(t_objectinfo), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getname), "getmsgname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_refpagename), "refpagename", KIV_A_CANT, 0);
    const struct {
        const char *name;
        size_t offset;
    } attrs[] = {{"dragrole", offsetof(t_objectinfo, dragrole)},
                 {"name", offsetof(t_objectinfo, name)},
                 {"description", offsetof(t_objectinfo, digest)},
                 {"displayname", offsetof(t_objectinfo, displayname)}};
    for (const auto &a : attrs)
        class_addattr(c, attr_offset_new(a.name, S("symbol"), 0, nullptr, nullptr, kiv_uint32(a.offset)));
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
