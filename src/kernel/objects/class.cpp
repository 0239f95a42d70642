// Classes and method lists.
//
// Invariants:
// - Entry 0 of a method list is the header {class, 0, "obex"}; entry 1 is
//   "classname"; the list ends with a null selector; c_messcount counts all.
// - An instance's method-list pointer leads to its class (three words back)
//   and the list magic (one word back) only. Method lookups always go through
//   the class's current list, so when the list grows into a new block the old
//   block is kept (retired_lists) for instances made before, until class_free.
// - Every method added with class_addmethod has a method object in the class's
//   "methods" table; from KIV_CLASS_HASHED_MIN_ENTRIES entries on lookups use
//   that table once the class is registered.
#include "kernel/objects/class_private.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/pending.h"

#include <cstdarg>
#include <cstdlib>
#include <new>

// Builds classes and keeps their methods in two forms, a flat list and a hash table of method
// objects. class_new lays down the first list entries, and later additions pass through
// addmethod_entry, which updates the list and then the table. class_lookup_entry scans short lists
// and hashes long ones, while the object_ getters ask an instance's own table before its class.
// Adding or removing a method, like freeing a class, calls methods_changed, so answers kept under
// an older generation are not used again. class_free releases the method objects, wrappers and
// list blocks that the class gathered.
std::atomic<uint64_t> kiv_method_gen{1};

// ---- method table ----

void *kiv_methodtable::put(kiv_symbol *s, void *value)
{
    // Growing before the probe keeps at least half the slots empty, which is what ends the probe
    // loops here and in take. With 32 slots the sixteenth key still fits, since 16 * 2 is not
    // above 32; the next put computes 34 and doubles the table to 64. Capacities are powers of
    // two, so & mask wraps an index.
    if ((count + 1) * 2 > (slots ? mask + 1 : 0)) {
        size_t cap = slots ? (mask + 1) * 2 : 32;
        Slot *fresh = static_cast<Slot *>(std::calloc(cap, sizeof(Slot)));
        if (!fresh)
            return value; // not stored: the caller frees what it gets back
        Slot *old = slots;
        size_t oldcap = old ? mask + 1 : 0;
        slots = fresh;
        mask = cap - 1;
        for (size_t i = 0; i < oldcap; i++) {
            if (!old[i].key)
                continue;
            // A key's home slot depends on mask, so entries are placed anew rather than copied
            // index for index. Keys need no comparison here, because the old table holds no
            // duplicates.
            size_t j = hash(old[i].key) & mask;
            while (slots[j].key)
                j = (j + 1) & mask;
            slots[j] = old[i];
        }
        std::free(old);
    }
    size_t i = hash(s) & mask;
    while (slots[i].key && slots[i].key != s)
        i = (i + 1) & mask;
    // Replacing leaves count alone and passes the old value to the caller, who must release it.
    // With the non-null method objects stored here, a null result means the name was new.
    if (slots[i].key) {
        void *previous = slots[i].value;
        slots[i].value = value;
        return previous;
    }
    slots[i] = {s, value};
    count++;
    return nullptr;
}

void *kiv_methodtable::take(kiv_symbol *s)
{
    // Unlinks a key and hands over its value without freeing it; null means the key was absent. A
    // table that has never stored anything has no slot array to probe.
    if (!slots)
        return nullptr;
    size_t i = hash(s) & mask;
    while (slots[i].key && slots[i].key != s)
        i = (i + 1) & mask;
    if (!slots[i].key)
        return nullptr;
    void *value = slots[i].value;
    // Backward-shift deletion.
    size_t j = i;
    // Emptying a slot could cut a probe run in two, so later entries are moved back into the hole
    // until an empty slot ends the run. Example: keys with home 5 sit in slots 5 and 6. Taking the
    // first makes slot 5 the hole, the entry in 6 moves there, and slot 6 is cleared on the next
    // pass.
    for (;;) {
        slots[i].key = nullptr;
        slots[i].value = nullptr;
        for (;;) {
            j = (j + 1) & mask;
            if (!slots[j].key) {
                count--;
                return value;
            }
            size_t home = hash(slots[j].key) & mask;
            // An entry stays if its home lies cyclically after the hole i and up to its place j;
            // otherwise a probe from its home would meet the hole first. The second form handles a
            // run that wraps: with i = 31 and j = 0, home 0 stays and home 31 moves.
            bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays)
                break;
        }
        slots[i] = slots[j];
        i = j;
    }
}

// Frees the slot array but not the values, so class_free releases the method objects before
// calling this.
void kiv_methodtable::clear()
{
    std::free(slots);
    slots = nullptr;
    mask = 0;
    count = 0;
}

// ---- static entries ----

kiv_messlist kiv_mess_nonmethod = {nullptr, kmeth(method_false), {0}};
// class_mess hands out this shared entry for the free selector, whatever the class's own list
// holds.
kiv_messlist kiv_mess_free = {nullptr, kmeth(object_free), {0}};
kiv_messlist kiv_mess_attr_getdump = {nullptr, kmeth(kiv_attr_getdump_pending),
                                      {KIV_A_GIMME, 0}};
kiv_messlist kiv_mess_attr_setvalueof = {
    nullptr, kmeth(kiv_attr_setvalueof_pending), {KIV_A_GIMME, 0}};

extern "C" KIV_EXPORT void *method_true(void *)
{
    return reinterpret_cast<void *>(1);
}

// Doubles as the mark for "no such method": class_method returns it instead of null, so a caller
// can call the result and gets null. Code that must tell the cases apart compares with its
// address, as object_clone does.
extern "C" KIV_EXPORT void *method_false(void *)
{
    return nullptr;
}

extern "C" KIV_EXPORT void *nullfn(void)
{
    return nullptr;
}

// ---- internal helpers ----

kiv_class_kernel *class_kernel(kiv_class *c)
{
    if (!c)
        return nullptr;
    // Made on first use. The nothrow form makes null cover both a missing class and a failed
    // allocation, so callers test the result.
    if (!c->c_kernel)
        c->c_kernel = new (std::nothrow) kiv_class_kernel;
    return c->c_kernel;
}

namespace {

// Entry 0 carries the class pointer in its symbol field, which is why scans start at entry 1. The
// magic goes in by memcpy because m_type is a byte array, not a word.
void write_list_header(kiv_messlist *list, kiv_class *c)
{
    list[0].m_sym = reinterpret_cast<kiv_symbol *>(c);
    list[0].m_fun = nullptr;
    kiv_ptr_int magic = KIV_MESSLIST_MAGIC_OBEX;
    std::memcpy(list[0].m_type, &magic, sizeof magic);
}

// Reads up to max codes from the variadic list into out (zero-filled first).
// Returns the number of codes stored.
int read_codes(char *out, int first, va_list ap, int max, bool stop_on_untyped)
{
    std::memset(out, 0, KIV_MSG_MAXARGS);
    int n = 0;
    int code = first;
    while (code != 0 && n < max) {
        out[n++] = static_cast<char>(code);
        // An untyped code ends the reading at once, and nothing after it is fetched. A class_new
        // call ending in KIV_A_GIMME, 0 stores one code and leaves the 0 unread.
        if (stop_on_untyped && (code == KIV_A_GIMME || code == KIV_A_CANT || code == KIV_A_GIMMEBACK))
            break;
        // Leaves before va_arg runs once more: at the limit the caller need not have passed
        // another argument, and fetching a missing one is undefined.
        if (n == max)
            break;
        code = va_arg(ap, int);
    }
    return n;
}

// Names an entry, sets its function and reads up to seven argument codes
// from the variadic list. Returns the number of codes stored.
int fill_entry(kiv_messlist &e, kiv_method m, const char *name, va_list ap)
{
    e.m_sym = gensym(name);
    e.m_fun = m;
    int first = va_arg(ap, int);
    return read_codes(e.m_type, first, ap, 7, false);
}

// Appends an entry before the terminator, growing the list into a new block
// when full. False when memory fails.
bool list_append(kiv_class *c, kiv_class_kernel *k, const kiv_messlist &entry)
{
    // The count includes header and terminator, so one more entry needs c_messcount + 1 places. A
    // block of 8 takes entries until the count is 8; the next append needs 9 and moves the list to
    // a block of 16.
    if (c->c_messcount + 1 > k->capacity) {
        int32_t cap = k->capacity ? k->capacity * 2 : 8;
        while (cap < c->c_messcount + 1)
            cap *= 2;
        auto *fresh = static_cast<kiv_messlist *>(
            sysmem_newptrclear(kiv_atom_long(cap) * kiv_atom_long(sizeof(kiv_messlist))));
        if (!fresh)
            return false;
        // The header is copied with the entries, so the new block leads back to the same class
        // without another write_list_header.
        std::memcpy(fresh, c->c_messlist, size_t(c->c_messcount) * sizeof(kiv_messlist));
        if (c->c_messlist)
            k->retired_lists.push_back(c->c_messlist);
        c->c_messlist = fresh;
        k->capacity = cap;
    }
    // The new entry takes the terminator's place and a zeroed one follows it. With a count of 3,
    // the entry goes to index 2, the terminator to index 3, and the count becomes 4. Growth above
    // has made room for both.
    kiv_messlist *term = c->c_messlist + c->c_messcount - 1;
    term[0] = entry;
    std::memset(&term[1], 0, sizeof(kiv_messlist));
    c->c_messcount++;
    return true;
}

kiv_messlist *list_find(kiv_class *c, kiv_symbol *s)
{
    if (!c->c_messlist)
        return nullptr;
    for (kiv_messlist *m = c->c_messlist + 1; m->m_sym; ++m)
        if (m->m_sym == s)
            return m;
    return nullptr;
}

} // namespace

kiv_messlist *class_lookup_entry(kiv_class *c, kiv_symbol *s)
{
    // On the hashed path the entry comes from the method object, on the other from the list
    // itself. Callers should therefore not use the returned pointer to work out a list position.
    if (c->c_methods && c->c_messcount >= KIV_CLASS_HASHED_MIN_ENTRIES) {
        void *mo = c->c_methods->find(s);
        if (mo)
            return method_object_entry(mo);
        // "classname" is made by class_new and has no method object.
        if (s == ksyms().classname && c->c_messlist && c->c_messlist[1].m_sym == s)
            return &c->c_messlist[1];
        return nullptr;
    }
    return list_find(c, s);
}

// ---- building ----

extern "C" KIV_EXPORT kiv_class *class_new(const char *name, kiv_method mnew, kiv_method mfree,
                                           kiv_atom_long size, kiv_method mmenu, int type, ...)
{
    auto *c = static_cast<kiv_class *>(sysmem_newptrclear(sizeof(kiv_class)));
    if (!c)
        return nullptr;
    kiv_class_kernel *k = class_kernel(c);
    auto *list = static_cast<kiv_messlist *>(sysmem_newptrclear(8 * sizeof(kiv_messlist)));
    // Either allocation may have failed, so this branch releases whatever was made; deleting a
    // null k does nothing.
    if (!k || !list) {
        post_bug("class_new: could not allocate messlist handle");
        delete k;
        sysmem_freeptr(list);
        sysmem_freeptr(c);
        return nullptr;
    }
    c->c_sym = gensym(name);
    c->c_filename = c->c_sym;
    c->c_freefun = mfree;
    c->c_size = size;
    c->c_menufun = mmenu;
    c->c_newmess.m_sym = c->c_sym;
    c->c_newmess.m_fun = mnew;
    va_list ap;
    va_start(ap, type);
    // The named parameter type is the first code and the variadic ones follow it, six at most in
    // total.
    read_codes(c->c_newmess.m_type, type, ap, 6, true);
    va_end(ap);

    write_list_header(list, c);
    list[1].m_sym = ksyms().classname;
    list[1].m_fun = kmeth(object_classname);
    list[1].m_type[0] = KIV_A_CANT;
    c->c_messlist = list;
    // Header, classname and terminator. The zeroed block already supplies the null selector at
    // index 2, where the first added method will land.
    c->c_messcount = 3;
    k->capacity = 8;
    c->c_attr_get = c->c_attr_gettarget = c->c_attr_getnames = nullptr;
    return c;
}

namespace {

kiv_err addmethod_entry(kiv_class *c, const kiv_messlist &entry)
{
    kiv_class_kernel *k = class_kernel(c);
    if (!k)
        return KIV_ERR_OUT_OF_MEM;
    methods_changed();
    void *previous = k->methods ? k->methods->find(entry.m_sym) : nullptr;
    if (!(c->c_flags & KIV_CLASS_TABLE_ONLY)) {
        // The list is scanned just when the table already knows the name, so adding a new name
        // costs no search. A found slot is overwritten in place: the count stays the same and
        // pointers to that entry see the new function.
        kiv_messlist *slot = previous ? list_find(c, entry.m_sym) : nullptr;
        if (slot) {
            slot->m_fun = entry.m_fun;
            std::memcpy(slot->m_type, entry.m_type, KIV_MSG_MAXARGS);
        } else if (!list_append(c, k, entry)) {
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    void *mo = method_object_new_messlist(const_cast<kiv_messlist *>(&entry));
    if (!mo)
        return 0;
    // Must come before put: previous is still alive here, and once replaced it is freed below.
    kiv_method_object_attributes_pending(c, mo, previous);
    if (!k->methods)
        k->methods = new (std::nothrow) kiv_methodtable;
    // put gives back null for a new name, the old method object for a known one, or mo itself when
    // it could not be stored. Either non-null result belongs to this function and is freed, and so
    // is mo when no table could be made.
    void *replaced = k->methods ? k->methods->put(entry.m_sym, mo) : mo;
    if (replaced)
        freeobject(replaced);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err class_addmethod(kiv_class *c, kiv_method m, const char *name, ...)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    kiv_messlist entry{};
    va_list ap;
    va_start(ap, name);
    int n = fill_entry(entry, m, name, ap);
    va_end(ap);
    // fill_entry stops at seven codes, so a count of 7 means the limit was reached. The message
    // does not reject the method, which is still added with those codes.
    if (n == 7)
        post_bug("class_addmethod: too many args!");
    return addmethod_entry(c, entry);
}

// Adds an entry as given (codes already set); used by subclassing and "sendbox".
kiv_err class_addmethod_entry(kiv_class *c, const kiv_messlist *entry)
{
    if (!c || !entry)
        return KIV_ERR_INVALID_PTR;
    return addmethod_entry(c, *entry);
}

// Instances must be gone before this call, because their method-list pointers lead into the blocks
// freed here. The private part k goes near the end, since is_copy still decides whether the
// attribute and extra tables are released.
extern "C" KIV_EXPORT kiv_err class_free(kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    methods_changed();
    kiv_class_kernel *k = c->c_kernel;
    if (k) {
        if (k->methods) {
            // A table without a slot array must be skipped: with mask at 0, the index test alone
            // would let i = 0 through.
            for (size_t i = 0; k->methods->slots && i <= k->methods->mask; i++)
                if (k->methods->slots[i].key)
                    freeobject(k->methods->slots[i].value);
            k->methods->clear();
            delete k->methods;
        }
        for (auto &w : k->typedwrappers)
            sysmem_freeptr(w.second);
        for (kiv_messlist *old : k->retired_lists)
            sysmem_freeptr(old);
    }
    sysmem_freeptr(c->c_messlist);
    // A copy shares its source's attribute and extra tables.
    if (!(k && k->is_copy)) {
        if (c->c_attributes)
            freeobject(c->c_attributes);
        if (c->c_extra)
            freeobject(c->c_extra);
    }
    delete k;
    sysmem_freeptr(c);
    return 0;
}

// ---- typed wrappers ----

extern "C" KIV_EXPORT kiv_err class_addtypedwrapper(kiv_class *c, kiv_method m, const char *name, ...)
{
    kiv_class_kernel *k = class_kernel(c);
    if (!k)
        return KIV_ERR_INVALID_PTR;
    auto *w = static_cast<kiv_messlist *>(sysmem_newptrclear(sizeof(kiv_messlist)));
    if (!w)
        return KIV_ERR_OUT_OF_MEM;
    va_list ap;
    va_start(ap, name);
    fill_entry(*w, m, name, ap);
    va_end(ap);
    auto it = k->typedwrappers.find(w->m_sym);
    // One wrapper is kept per name. The class owns it, so the replaced one is freed here and
    // pointers to it end with it.
    if (it != k->typedwrappers.end()) {
        sysmem_freeptr(it->second);
        it->second = w;
    } else {
        k->typedwrappers.emplace(w->m_sym, w);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_messlist *class_typedwrapper_get(kiv_class *c, kiv_symbol *s)
{
    if (!c || !c->c_kernel)
        return nullptr;
    auto it = c->c_kernel->typedwrappers.find(s);
    return it == c->c_kernel->typedwrappers.end() ? nullptr : it->second;
}

extern "C" KIV_EXPORT kiv_messlist *object_typedwrapper_get(void *x, kiv_symbol *s)
{
    if (object_isnogood(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    // The flag is set by object_addmethod, so classes whose instances have no methods of their own
    // skip the per-object look-up. An instance's wrapper wins over the class's.
    if (c && (c->c_flags & KIV_CLASS_OBJMETHODS)) {
        if (kiv_messlist *w = kiv_obex_typedwrapper_pending(x, s))
            return w;
    }
    return class_typedwrapper_get(c, s);
}

// ---- lookups ----

extern "C" KIV_EXPORT void *class_getmethod_object(kiv_class *c, kiv_symbol *s)
{
    if (!c || !c->c_kernel || !c->c_kernel->methods)
        return nullptr;
    return c->c_kernel->methods->find(s);
}

extern "C" KIV_EXPORT void *object_getmethod_object(void *x, kiv_symbol *s)
{
    if (object_isnogood(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    if (c && (c->c_flags & KIV_CLASS_OBJMETHODS)) {
        if (kiv_methodtable *t = kiv_obex_methods_pending(x, false))
            if (void *mo = t->find(s))
                return mo;
    }
    return class_getmethod_object(c, s);
}

extern "C" KIV_EXPORT kiv_method class_method(kiv_class *c, kiv_symbol *s)
{
    if (!class_has_methods(c))
        return kmeth(method_false);
    if (s == ksyms().free)
        return kmeth(object_free);
    // Selectors that are not found give method_false here, whereas class_mess returns null for
    // them and keeps kiv_mess_nonmethod for a class without methods.
    if (kiv_messlist *m = class_lookup_entry(c, s))
        return m->m_fun;
    return kmeth(method_false);
}

extern "C" KIV_EXPORT kiv_messlist *class_mess(kiv_class *c, kiv_symbol *s)
{
    if (!class_has_methods(c))
        return &kiv_mess_nonmethod;
    if (s == ksyms().free)
        return &kiv_mess_free;
    return class_lookup_entry(c, s);
}

// ---- per-object methods ----

extern "C" KIV_EXPORT kiv_err object_addmethod(void *x, kiv_method m, const char *name, ...)
{
    if (!x || !m || !name || object_isnogood(x))
        return KIV_ERR_INVALID_PTR;
    methods_changed();
    kiv_methodtable *t = kiv_obex_methods_pending(x, true);
    if (!t)
        return KIV_ERR_GENERIC;
    kiv_messlist entry{};
    va_list ap;
    va_start(ap, name);
    fill_entry(entry, m, name, ap);
    va_end(ap);
    void *mo = method_object_new_messlist(&entry);
    if (!mo)
        return KIV_ERR_OUT_OF_MEM;
    // The flag sits on the class, so from now on its other instances take the per-object look-up
    // too. It is set once the method object exists, and removing the method later does not clear
    // it.
    kobj_class(x)->c_flags |= KIV_CLASS_OBJMETHODS;
    if (void *replaced = t->put(entry.m_sym, mo))
        freeobject(replaced);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_chuckmethod(void *x, kiv_symbol *s)
{
    if (!x || !s || object_isnogood(x))
        return KIV_ERR_INVALID_PTR;
    methods_changed();
    kiv_methodtable *t = kiv_obex_methods_pending(x, false);
    if (!t)
        return KIV_ERR_GENERIC;
    // The method object is unlinked but not freed, which is the difference from
    // object_deletemethod. Code holding a pointer to it can go on using it.
    return t->take(s) ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err object_deletemethod(void *x, kiv_symbol *s)
{
    if (!x || !s || object_isnogood(x))
        return KIV_ERR_INVALID_PTR;
    methods_changed();
    kiv_methodtable *t = kiv_obex_methods_pending(x, false);
    if (!t)
        return KIV_ERR_GENERIC;
    void *mo = t->take(s);
    if (!mo)
        return KIV_ERR_GENERIC;
    freeobject(mo);
    return 0;
}

// ---- accessors ----

extern "C" KIV_EXPORT kiv_symbol *class_nameget(kiv_class *c)
{
    return c ? c->c_sym : nullptr;
}

extern "C" KIV_EXPORT int class_is_ui(kiv_class *c)
{
    // && binds tighter than ?:, so a null class also gives 0.
    return c && (c->c_flags & KIV_CLASS_UI) ? 1 : 0;
}

extern "C" KIV_EXPORT int class_is_box(kiv_class *c)
{
    return c && (c->c_flags & KIV_CLASS_BOX) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err class_dumpout_wrap(kiv_class *c)
{
    if (!c || !c->c_attributes)
        return KIV_ERR_GENERIC;
    return kiv_class_dumpout_wrap_pending(c);
}
