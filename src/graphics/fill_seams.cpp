// Stand-ins for what fill attributes need of boxes and of styles (see
// graphics_seams.h): own-value flags kept per object with its serial, the
// per-object table of own fill dictionaries, the styled accessors of a fill
// attribute and the inherited fill, a default per class and attribute.
#include "graphics/graphics_seams.h"

#include "graphics/fills/fill_internal.h"
#include "kernel/class_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A value per live object, told apart from a later object at the same
// address by the serial taken when it was made. Entries of freed objects are
// dropped as the table grows.
template <typename V>
class PerObject {
public:
    // The object's value, made when make is set; null for an object that is
    // not live (or one without a value when make is clear).
    V *find(void *x, bool make)
    {
        // A serial of 0 stands for an object that is not live, so a null or dead pointer gets no
        // entry.
        const uint64_t serial = x ? object_serial(x) : 0;
        if (!serial)
            return nullptr;
        auto it = map_.find(x);
        // The address is in use again by a newer object. The old value is dropped even on a plain
        // read, so find changes the table and callers need their lock for lookups as well.
        if (it != map_.end() && it->second.serial != serial) {
            map_.erase(it);
            it = map_.end();
        }
        if (it != map_.end())
            return &it->second.value;
        if (!make)
            return nullptr;
        // The sweep comes before the insert so that it cannot remove the new entry. The returned
        // pointer survives later growth of the map, but not the removal of its entry, so it should
        // not be kept beyond the lock.
        if (map_.size() >= sweepAt_)
            sweep();
        return &map_.emplace(x, Entry{serial, V{}}).first->second.value;
    }

private:
    struct Entry {
        uint64_t serial;
        V value;
    };
    void sweep()
    {
        for (auto it = map_.begin(); it != map_.end();)
            it = object_islive(it->first, it->second.serial) ? std::next(it) : map_.erase(it);
        // Doubling spreads the cost of sweeping over many inserts. If 64 entries are all live, the
        // next sweep waits for 128; if only 10 survive, the limit stays at 64.
        sweepAt_ = std::max<size_t>(64, 2 * map_.size());
    }
    std::unordered_map<void *, Entry> map_;
    size_t sweepAt_ = 64;
};

// Holds one word of flags per object and attribute, of which bit 0 means that the object has its
// own value. A missing word reads as 0, so an object never written to counts as inheriting.
class BoxStandIn final : public kiv::graphics::BoxSeam {
public:
    kiv_atom_long lookup(void *x, kiv_symbol *attrname) override
    {
        std::lock_guard<std::mutex> held(lock_);
        Flags *f = flags_.find(x, false);
        auto it = f ? f->find(attrname) : Flags::iterator{};
        // The empty iterator stands in only when f is null, and the test of f comes first so that
        // it is never compared or read.
        return f && it != f->end() ? it->second : 0;
    }
    void setOwn(void *x, kiv_symbol *attrname, bool own) override
    {
        std::lock_guard<std::mutex> held(lock_);
        // Clearing a flag does not create an entry: an object without flags already inherits.
        Flags *f = flags_.find(x, own);
        if (!f)
            return;
        kiv_atom_long &word = (*f)[attrname];
        // Other bits are kept, so a word of 3 becomes 2 when own is cleared. A word that reaches 0
        // is erased, and the reference must not be used after that.
        word = own ? (word | 1) : (word & ~kiv_atom_long(1));
        if (!word)
            f->erase(attrname);
    }
    bool isDefault(void *x, kiv_symbol *attrname) override;

private:
    using Flags = std::unordered_map<kiv_symbol *, kiv_atom_long>;
    std::mutex lock_;
    PerObject<Flags> flags_;
};

struct DictionaryFree {
    void operator()(kiv_dictionary *d) const { freeobject(d); }
};
using OwnedDictionary = std::unique_ptr<kiv_dictionary, DictionaryFree>;

// The built-in gradient every styled fill inherits at the end of the walk.
void default_gradient(kiv_dictionary *d)
{
    const kiv_jrgba c1{96 / 255.0, 98 / 255.0, 102 / 255.0, 1}, c2{74 / 255.0, 79 / 255.0, 77 / 255.0, 1};
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    dictionary_appendjrgba(d, gensym("color1"), &c1);
    dictionary_appendjrgba(d, gensym("color2"), &c2);
    // The plain colour repeats the second gradient colour, so a reader that wants a single colour
    // from this fill, as fill_get does for four atoms, gets 74/255, 79/255, 77/255.
    dictionary_appendjrgba(d, gensym("color"), &c2);
    dictionary_appendfloat(d, gensym("angle"), 270.0);
    dictionary_appendfloat(d, gensym("proportion"), 0.39);
}

// Keeps own fills per object and default fills per class and attribute. Whether an object uses its
// own is decided by the flag in the box seam, not by whether a fill is stored here.
class StyleStandIn final : public kiv::graphics::StyleSeam {
public:
    kiv_err makeStyledFill(kiv_class *c, kiv_symbol *attrname) override
    {
        auto *a = static_cast<kiv_attr *>(c && attrname ? class_attr_get(c, attrname) : nullptr);
        if (!a)
            return KIV_ERR_GENERIC;
        // Both calls must come before the pointers are replaced, while the attribute still carries
        // its earlier accessors.
        class_attr_keepaccessor(c, attrname, gensym("get"));
        class_attr_keepaccessor(c, attrname, gensym("set"));
        a->get = kmeth(fill_get);
        a->set = kmeth(fill_set);
        class_attr_addattr_parse(c, attrname->name, "paint", gensym("long"), 0, "1");
        // Added only when the class has not set it, so a class's own choice about saving stands.
        if (!class_attr_attr_get(c, attrname, gensym("save")))
            class_attr_addattr_parse(c, attrname->name, "save", gensym("long"), 0, "1");
        return 0;
    }
    bool isStyled(void *attr) override
    {
        // The getter itself is the mark of a styled attribute, so replacing it later would make
        // the attribute count as unstyled.
        return attr && static_cast<kiv_attr *>(attr)->get == kmeth(fill_get);
    }
    bool keepFill(void *x, kiv_symbol *attrname, kiv_dictionary *d) override
    {
        // Takes ownership at once: when the answer is false, the dictionary is already freed and
        // the caller must not use it again. Being declared before the lock, it is destroyed after
        // the lock is let go.
        OwnedDictionary owned(d);
        std::lock_guard<std::mutex> held(lock_);
        Fills *f = fills_.find(x, true);
        if (!f || !d)
            return false;
        (*f)[attrname] = std::move(owned); // the one it replaces is freed here
        return true;
    }

private:
    using Fills = std::unordered_map<kiv_symbol *, OwnedDictionary>;

    // The object's own fill (own), or the one it inherits; null when it
    // should hold its own and holds none.
    kiv_dictionary *current(void *x, kiv_symbol *attrname)
    {
        // The flag is read before lock_ is taken, so the box seam's mutex and this one are not
        // held together here.
        const bool own = kiv::graphics::box_seam().lookup(x, attrname) & 1;
        std::lock_guard<std::mutex> held(lock_);
        if (own) {
            Fills *f = fills_.find(x, false);
            auto it = f ? f->find(attrname) : Fills::iterator{};
            return f && it != f->end() ? it->second.get() : nullptr;
        }
        // One dictionary serves every inheriting object of the class, made on first use. Writing
        // into it would change the fill of all of them, so callers must set the own flag before
        // they edit what current returns.
        OwnedDictionary &d = defaults_[{object_class(x), attrname}];
        if (!d) {
            d.reset(dictionary_new());
            if (d)
                default_gradient(d.get());
        }
        return d.get();
    }

    static kiv_err fill_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
    static kiv_err fill_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

    std::mutex lock_;
    PerObject<Fills> fills_;
    std::map<std::pair<kiv_class *, kiv_symbol *>, OwnedDictionary> defaults_;
};

StyleStandIn &style_standin()
{
    static StyleStandIn s;
    return s;
}

kiv_err StyleStandIn::fill_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    kiv_dictionary *d = style_standin().current(x, name);
    if (!d) {
        cpost("no fill dictionary\n");
        return KIV_ERR_GENERIC;
    }
    // Room for four atoms is read as a request for the plain colour; any other call gets the
    // dictionary itself as one object atom. That object stays owned by the tables here, so a
    // caller frees the atoms but not the dictionary.
    if (*ac >= 4 && *av) {
        kiv_jrgba c{0, 0, 0, 1};
        dictionary_getdefjrgba(d, gensym("color"), &c, nullptr);
        jrgba_to_atoms(&c, *av);
        *ac = 4;
        return 0;
    }
    char alloc = 0;
    if (kiv_err e = atom_alloc(ac, av, &alloc))
        return e;
    atom_setobj(*av, d);
    *ac = 1;
    return 0;
}

kiv_err StyleStandIn::fill_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    // Must come first: with the flag set, current below returns the object's own fill or null,
    // never the default shared by the class. With no atoms given, only the flag changes, and an
    // own fill stored earlier comes back into use.
    kiv::graphics::box_seam().setOwn(x, name, true);
    if (ac < 1 || !av)
        return 0;
    object_attr_lock(x, name);
    if (ac == 1 && atom_gettype(av) == KIV_A_OBJ) {
        // A clone is stored so that the object's fill is independent of the caller's dictionary.
        // An object atom that holds no dictionary leaves the stored fill as it was.
        if (kiv_dictionary *given = kiv::graphics::dictionary_in_atom(av))
            style_standin().keepFill(x, name, dictionary_clone(given));
    } else {
        // Plain atoms, such as 1 0 0 1, turn the fill into a colour while its gradient entries
        // stay. An object without its own fill starts from a fresh default gradient.
        kiv_dictionary *d = style_standin().current(x, name);
        if (!d && (d = dictionary_new()) != nullptr) {
            default_gradient(d);
            if (!style_standin().keepFill(x, name, d))
                d = nullptr;
        }
        if (d) {
            dictionary_appendsym(d, gensym("type"), gensym("color"));
            dictionary_appendatoms(d, gensym("color"), ac, av);
        }
    }
    object_attr_unlock(x, name);
    return 0;
}

// Defined after StyleStandIn because it needs style_standin. It does not hold lock_ itself: lookup
// takes that mutex, which is not recursive, and the attribute getters may come back to lookup
// through current.
bool BoxStandIn::isDefault(void *x, kiv_symbol *attrname)
{
    void *attr = x && attrname ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return false;
    // An inheriting styled fill is at its default by definition, so no values are read. With an
    // own fill, the comparison below decides.
    if (style_standin().isStyled(attr) && !(lookup(x, attrname) & 1))
        return true;
    // the attribute's value, or its "default" attribute-attribute (dflt)
    auto read = [&](bool dflt) {
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        const kiv_err e = dflt ? object_attr_attr_getvalueof(x, attrname, gensym("default"), &n, &v)
                               : object_attr_getvalueof(x, attrname, &n, &v);
        std::vector<kiv_atom> out;
        if (e == 0 && v)
            out.assign(v, v + n);
        // The atoms are copied before the buffer is freed, and the buffer is freed after a failed
        // read too. Failure gives an empty vector.
        sysmem_freeptr(v);
        return out;
    };
    const std::vector<kiv_atom> def = read(true);
    // Without a declared default nothing can match it, so the answer is false even if the current
    // value is empty as well.
    if (def.empty())
        return false;
    const std::vector<kiv_atom> cur = read(false);
    if (cur.size() != def.size())
        return false;
    for (size_t i = 0; i < cur.size(); i++)
        if (!atom_equals(&cur[i], &def[i]))
            return false;
    return true;
}

} // namespace

namespace kiv::graphics {

KIV_EXPORT BoxSeam &box_seam()
{
    static BoxStandIn b;
    return b;
}

KIV_EXPORT StyleSeam &style_seam()
{
    return style_standin();
}

} // namespace kiv::graphics
