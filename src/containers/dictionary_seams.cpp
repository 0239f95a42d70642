// Stand-ins for parts the dictionaries call before those parts exist (see
// dictionary_seams.h). Each answers "nothing there".
#include "containers/dictionary_seams.h"

#include <map>
#include <mutex>
#include <utility>

kiv_err kiv_dict_attr_getvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av)
{
    // temporary: attributes replace this with object_attr_getvalueof
    (void)obj, (void)attrname, (void)ac, (void)av;
    return KIV_ERR_GENERIC;
}

kiv_err kiv_dict_attr_setvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av)
{
    // temporary: attributes replace this with object_attr_setvalueof
    (void)obj, (void)attrname, (void)ac, (void)av;
    return KIV_ERR_GENERIC;
}

void *kiv_dict_attr_get(void *obj, kiv_symbol *attrname)
{
    // temporary: attributes replace this with object_attr_get
    (void)obj, (void)attrname;
    return nullptr;
}

kiv_atom_long kiv_dict_attr_getlong(void *attr, kiv_symbol *property)
{
    // temporary: attributes replace this with object_attr_getlong
    (void)attr, (void)property;
    return 0;
}

kiv_symbol *kiv_dict_attr_getsym(void *attr, kiv_symbol *property)
{
    // temporary: attributes replace this with object_attr_getsym
    (void)attr, (void)property;
    return nullptr;
}

namespace {

// temporary: a local store of per-class values until class extras exist.
std::mutex g_extra_lock;
std::map<std::pair<kiv_class *, kiv_symbol *>, void *> g_extra;

} // namespace

void *kiv_dict_class_extra_lookup(kiv_class *c, kiv_symbol *name)
{
    // temporary: class extras replace this with class_extra_lookup
    std::lock_guard<std::mutex> g(g_extra_lock);
    auto it = g_extra.find({c, name});
    return it == g_extra.end() ? nullptr : it->second;
}

void kiv_dict_class_extra_store(kiv_class *c, kiv_symbol *name, void *value)
{
    // temporary: class extras replace this with class_extra_storeflags(c, name, value, 0)
    std::lock_guard<std::mutex> g(g_extra_lock);
    g_extra[{c, name}] = value;
}

kiv_dictionary *kiv_dict_patcher_prototype(kiv_class *c)
{
    // temporary: the patcher replaces this ("#P", "getoverriddenprototype")
    (void)c;
    return nullptr;
}

int kiv_dict_patcher_modernui()
{
    // temporary: the patcher replaces this with jpatcher_dictionary_modernui
    return 1;
}

kiv_err kiv_dict_class_attr_legacydefault(kiv_class *c, kiv_symbol *attrname, kiv_atom_long *ac,
                                          kiv_atom **av)
{
    // temporary: class attributes replace this ("legacydefault")
    (void)c, (void)attrname, (void)ac, (void)av;
    return KIV_ERR_GENERIC;
}

kiv_dictionary *kiv_dict_from_attrtext(const char *text)
{
    // temporary: atom_setparse and attr_args_dictionary replace this
    (void)text;
    return nullptr;
}

void kiv_dict_debug_setvalue(const char *name, kiv_atom_long value)
{
    // temporary: debug statistics replace this with kivdebug_setvalue
    (void)name, (void)value;
}
