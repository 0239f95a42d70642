// Attribute tables: one row per attribute of a class (its storage, accessors
// and inspector marks), turned into attribute objects and attribute
// attributes in the order of the table. The patcher and the box classes
// register their attributes this way.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>

#include <cstddef>

namespace kiv::attrs {

constexpr kiv_uint32 kReadOnly = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;          // 0x202
constexpr kiv_uint32 kHiddenFromUser = KIV_ATTR_GET_OPAQUE_USER | KIV_ATTR_SET_OPAQUE_USER; // 0x300
constexpr size_t kComputed = size_t(-1);

enum Saved { kNotSaved, kSave, kSelfSave, kBothSave };

// The inspector marks of one attribute.
struct Marks {
    const char *label = nullptr;
    const char *category = nullptr;
    const char *style = nullptr;
    Saved saved = kNotSaved;
    bool invisible = false;
    bool basic = false;
    bool paint = false;
    const char *enumvals = nullptr; // space-separated; translated for "enumindex"
    const char *deflt = nullptr;
    const char *defaultname = nullptr;
    const char *preview = nullptr;
};

// One row: T is the instance record the accessors take.
template <class T>
struct AttrDef {
    using Getter = kiv_err (*)(T *, void *, kiv_atom_long *, kiv_atom **);
    using Setter = kiv_err (*)(T *, void *, kiv_atom_long, kiv_atom *);
    const char *name;
    const char *type;
    int size = 0;              // array length; 0 for one value
    size_t offset = kComputed; // storage, or kComputed
    kiv_uint32 flags = 0;
    Getter get = nullptr;      // own getter (null: the kernel's)
    Setter set = nullptr;      // own setter (null: the kernel's)
    const char *label = nullptr;
    const char *category = nullptr;
    const char *style = nullptr;
    Saved saved = kNotSaved;
    bool invisible = false;
    bool basic = false;
    bool paint = false;
    const char *enumvals = nullptr;
    const char *deflt = nullptr;
    const char *defaultname = nullptr;
    const char *preview = nullptr;
    bool styled = false; // takes its value from the active style
    bool fill = false;

    Marks marks() const
    {
        return {label, category, style, saved, invisible, basic, paint, enumvals, deflt, defaultname, preview};
    }
};

// An attribute object: offset, offset-array or computed.
void *make_attr(const char *name, const char *type, int size, size_t offset, kiv_uint32 flags, kiv_method get,
                kiv_method set);

template <class T>
void *make_attr(const AttrDef<T> &d, typename AttrDef<T>::Setter fallback_set = nullptr)
{
    typename AttrDef<T>::Setter own = d.set ? d.set : fallback_set;
    return make_attr(d.name, d.type, d.size, d.offset, d.flags, d.get ? kmeth(d.get) : nullptr,
                     own ? kmeth(own) : nullptr);
}

// The marks as attribute attributes of the class attribute.
void add_marks(kiv_class *c, const char *name, const char *type, const Marks &m);
void add_symbol_attr(kiv_class *c, const char *attr, const char *key, kiv_symbol *value);
void add_flag_attr(kiv_class *c, const char *attr, const char *key);

// ---- getter results (the caller's array or a new one) ----

kiv_err out_atoms(kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av);
kiv_err out_long(kiv_atom_long v, kiv_atom_long *ac, kiv_atom **av);
kiv_err out_sym(kiv_symbol *s, kiv_atom_long *ac, kiv_atom **av);
kiv_err out_obj(void *o, kiv_atom_long *ac, kiv_atom **av);
kiv_err out_doubles(const double *v, int n, kiv_atom_long *ac, kiv_atom **av);

inline kiv_symbol *attr_name(void *attr)
{
    return attr ? static_cast<kiv_attr *>(attr)->name : nullptr;
}

} // namespace kiv::attrs
