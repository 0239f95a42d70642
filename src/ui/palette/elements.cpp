// The element labels: "kivelements.json" of the interfaces folder read into
// the table interfaces_lookup answers from (class -> element id -> label,
// each label translated as it is read). The table is installed once and kept
// until the process ends, since lookups read it from any thread.
#include "ui/palette/objdata.h"
#include "ui/palette/palette_testing.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

bool g_read = false;
// Every table installed; earlier ones stay, since a lookup may still read one.
std::vector<kiv_hashtab *> g_tables;

// The items of an array entry, or none when the entry is not an array.
bool items_of(kiv_dictionary *d, const char *key, kiv_atom_long *ac, kiv_atom **av)
{
    void *a = nullptr;
    *ac = 0;
    *av = nullptr;
    if (!dictionary_entryisatomarray(d, S(key)) || dictionary_getatomarray(d, S(key), &a) != 0 || !a)
        return false;
    return atomarray_getatoms(static_cast<kiv_atomarray *>(a), ac, av) == 0;
}

kiv_dictionary *as_dictionary(const kiv_atom &a)
{
    if (atom_gettype(&a) != KIV_A_OBJ)
        return nullptr;
    void *o = atom_getobj(&a);
    return o && object_classname_compare(o, S("dictionary")) ? static_cast<kiv_dictionary *>(o) : nullptr;
}

void read_class(kiv_hashtab *table, kiv_dictionary *group)
{
    kiv_symbol *cls = nullptr;
    if (dictionary_getsym(group, S("class"), &cls) != 0 || !cls)
        return;
    void *existing = nullptr;
    kiv_hashtab *ids = nullptr;
    if (hashtab_lookup(table, cls, &existing) == 0 && existing) {
        ids = static_cast<kiv_hashtab *>(existing);
    } else {
        ids = hashtab_new(0);
        hashtab_store(table, cls, ids);
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!items_of(group, "elements", &ac, &av))
        return;
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_dictionary *e = as_dictionary(av[i]);
        kiv_symbol *id = nullptr, *label = nullptr;
        if (!e || dictionary_getsym(e, S("id"), &id) != 0 || !id)
            continue;
        if (dictionary_getsym(e, S("label"), &label) != 0 || !label)
            continue; // no label: looked up as absent
        hashtab_storesym(ids, id, symbol_tr(label));
    }
}

kiv_err read_elements()
{
    const short folder = objdata_interfacesfolder();
    if (!folder)
        return -1;
    g_read = true;
    kiv_hashtab *table = hashtab_new(0);
    g_tables.push_back(table);
    kiv_dictionary *d = nullptr;
    if (dictionary_read("kivelements.json", folder, &d) == 0 && d) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (items_of(d, "kivelements", &ac, &av))
            for (kiv_atom_long i = 0; i < ac; i++)
                if (kiv_dictionary *group = as_dictionary(av[i]))
                    read_class(table, group);
        freeobject(d);
    }
    interfaces_setelementtable(table);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err objdata_elements_init(void)
{
    return g_read ? 0 : read_elements();
}

extern "C" KIV_EXPORT kiv_err kiv_palette_test_elements_reread(void)
{
    return read_elements();
}
