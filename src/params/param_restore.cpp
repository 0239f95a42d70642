// The hub's restores and stored values: the restore protocol, the values
// dictionary and the blob, their JSON forms, the remotes, the document's
// "parameters" entry, the cached values of box paths and the values of
// patcher snapshots.
#include "params/param_hub.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kiv::params::psym;
namespace P = kiv::params;

namespace {

using H = kiv_param_hub;
using R = kiv_param_object;
using Set = kiv_param_hub_set;

// end_restore_preset puts this code in the variant of its event context and is_in_endrestorepreset
// compares the low 16 bits with it, so it has to fit in those bits.
constexpr kiv_uint32 kPresetCode = 0x904;
constexpr int kFileSource = 5; // 0x905: a file reference set by a restore

kiv_symbol *valueof()
{
    return psym(P::k_valueof);
}

// An unowned record answers false, so an unowned File parameter that is not hidden counts as
// stored, not as a file reference.
bool in_vavo(const R *r)
{
    return r->owner && object_parameter_is_in_Live(r->owner);
}

// Kept in the blob rather than as an automation value.
bool stored(const R *r)
{
    // This test comes first because a stored-only number belongs in the blob although its type is
    // neither kBlob nor kFile.
    if (P::is_numeric(r->type) && r->invisible == P::kStoredOnly)
        return true;
    if (r->invisible == P::kHidden)
        return false;
    // For a File this is the exact opposite of file_ref: a visible path outside in_vavo goes to
    // the blob, any other goes to "fileref". Change one test and the other must follow, or a path
    // is saved twice or not at all.
    return r->type == P::kBlob || (r->type == P::kFile && !in_vavo(r));
}

// Decides how a value passes through a restore: begin_restore keeps it uncurved and end_restore
// hands it on with apply_automated, not through the owner's value attribute. A numeric record
// without an index (below 0) does not qualify.
bool automated(const R *r)
{
    return P::is_numeric(r->type) && r->index >= 0 && r->invisible == P::kAutomated;
}

// A File parameter whose path travels in "fileref".
bool file_ref(const R *r)
{
    return r->type == P::kFile && (r->invisible == P::kHidden || in_vavo(r));
}

// The long name is the key in the dictionaries and in the restore table, so a record with a null
// or empty one has nothing to be found under and is left out of what is saved.
bool named(const R *r)
{
    return r->longname && r->longname->name[0];
}

// The records of the current list, each held by one reference while a walk
// calls owners that may change the sets.
struct Held {
    // A copy of the list, so a swap of the current set during the walk does not disturb the loop.
    // The references keep the records, and the loops still test r->owner as they reach each one.
    std::vector<R *> list;
    explicit Held(H *h)
    {
        if (Set *c = h->current.load(); c && c->params)
            list = *c->params;
        for (R *r : list)
            object_retain(r);
    }
    ~Held()
    {
        for (R *r : list)
            object_release(r);
    }
    // A copy would release the same records a second time in its destructor.
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
};

// Never returns null. A symbol comes back as it is, a string object gives the symbol of its text,
// and anything else, numbers included, gives the empty symbol.
kiv_symbol *symbol_of(const kiv_atom *a)
{
    if (atom_gettype(a) == KIV_A_SYM)
        return atom_getsym(a);
    if (atom_gettype(a) == KIV_A_OBJ)
        if (void *o = atom_getobj(a); o && !object_isnogood(o) && object_classname(o) == KIV_PSYM("string"))
            if (const char *t = string_getptr(static_cast<kiv_string *>(o)))
                return gensym(t);
    return KIV_PSYM("");
}

// The storage copy of atoms: string objects become symbols, dictionaries
// clones (owned by the array), other objects the empty symbol.
kiv_atomarray *storage_array(kiv_atom_long ac, const kiv_atom *av, bool whole)
{
    // A negative count is treated as zero, which gives an empty array.
    std::vector<kiv_atom> out(size_t(ac > 0 ? ac : 0));
    bool owns = false;
    for (kiv_atom_long i = 0; i < ac; i++) {
        out[size_t(i)] = av[i];
        kiv_atom *a = &out[size_t(i)];
        if (atom_gettype(a) == KIV_A_OBJ) {
            void *o = atom_getobj(a);
            if (o && !object_isnogood(o) && object_classname(o) == KIV_PSYM("dictionary")) {
                // The clone belongs to the new array, while the dictionary in av stays with the
                // caller. The flag set below makes the array free its clones, and it is set just
                // when there is at least one.
                atom_setobj(a, dictionary_clone(static_cast<kiv_dictionary *>(o)));
                owns = true;
            } else {
                atom_setsym(a, symbol_of(a));
            }
        } else if (whole && atom_gettype(a) == KIV_A_FLOAT) {
            // With whole set, float atoms are turned into integers, while integers and symbols
            // pass unchanged. apply_blob asks for this for kInt and kEnum records, whose values
            // may come back from a blob as floats.
            atom_setlong(a, P::whole32(P::round_half_away(atom_getfloat(a))));
        }
    }
    kiv_atomarray *arr = atomarray_new(ac, out.data());
    if (arr && owns)
        atomarray_flags(arr, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    return arr;
}

// Takes over arr in either case: the table gets it, or it is freed here when the table or the key
// is missing. Callers must not touch arr afterwards.
void table_store(kiv_hashtab *t, kiv_symbol *key, kiv_atomarray *arr)
{
    if (t && key && arr)
        hashtab_store(t, key, arr);
    else if (arr)
        freeobject(arr);
}

// The array returned still belongs to the table, so it must not be freed and is good only as long
// as the table is. A null table or key counts as not found.
kiv_atomarray *table_entry(kiv_hashtab *t, kiv_symbol *key)
{
    void *v = nullptr;
    return t && key && hashtab_lookup(t, key, &v) == 0 ? static_cast<kiv_atomarray *>(v) : nullptr;
}

// Goes through the owner's attribute setter and can therefore run code that comes back into the
// hub. Nothing is sent for an unowned record or an empty value.
void set_valueof(R *r, kiv_atom_long ac, kiv_atom *av)
{
    if (r->owner && ac > 0)
        object_attr_setvalueof(r->owner, valueof(), ac, av);
}

// A null path is sent as the empty symbol, so the owner is told that there is no file instead of
// being told nothing.
void set_path(R *r, kiv_symbol *path)
{
    kiv_atom a;
    atom_setsym(&a, path ? path : KIV_PSYM(""));
    set_valueof(r, 1, &a);
}

// An automated value set at the end of a restore: not reported back to the host.
void apply_automated(R *r, double v)
{
    // The new value and a zero rate are in the record before the push, so code reached from it
    // already sees them. outputdepth is a counter, not a flag, and has to go up and down in pairs
    // so that nested pushes keep their mark.
    r->automation_value = v;
    r->automationrate = 0;
    r->outputdepth.fetch_add(1);
    P::push(r, v);
    r->outputdepth.fetch_sub(1);
}

// ---- the restore protocol ----

void *begin_restore(H *h)
{
    // A table still here means that an earlier begin had no end. Its values are dropped without
    // being applied, and the new restore starts afresh.
    if (h->restoretable) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        freeobject(h->restoretable);
        h->restoretable = nullptr;
    }
    if (h->applytable) {
        // the running end owns its table and frees it when its loop is done
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        h->applytable = nullptr;
    }
    // The table maps long names to atoms and starts with the values as they are now. set_blob and
    // restore_params then replace the entries they have values for, so what a restore does not
    // mention is handed back unchanged by end_restore.
    h->restoretable = hashtab_new(0);
    Held held(h);
    for (R *r : held.list) {
        if (!r->owner)
            continue;
        // Set back to 1 by end_restore when it reaches the record, so 0 marks a record whose
        // restore has begun but not yet been applied.
        r->restored = 0;
        // Records that pass neither test get no entry. end_restore falls back on the record's own
        // fields for them: liveval for a number that is not hidden, fileref_path for a File.
        if (!stored(r) && !(r->invisible != P::kHidden && object_parameter_is_in_kivtilde(r->owner)))
            continue;
        kiv_atomarray *arr = nullptr;
        // With an initial value enabled, the first restore starts from that value and sets
        // initialused. Later ones start from what the owner holds: the first begin_restore reads
        // r->initial, the second asks the owner.
        if (!r->initial_enable || r->initialused) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            object_attr_getvalueof(r->owner, valueof(), &ac, &av);
            if (ac > 0 && av) {
                // The owner reports its value in the parameter's own range, while apply_automated
                // expects the uncurved form, so the first atom is converted before it is kept.
                if (automated(r))
                    atom_setfloat(av, P::uncurve(P::range_of(r), atom_getfloat(av)));
                arr = storage_array(ac, av, false);
            }
            // These atoms were allocated for this call and are freed here. Those of r->initial in
            // the other branch belong to its array and must not be.
            if (av)
                sysmem_freeptr(av);
        } else {
            r->initialused = 1;
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (r->initial)
                atomarray_getatoms(r->initial, &ac, &av);
            if (ac > 0)
                arr = storage_array(ac, av, false);
        }
        // An empty array is not stored, so the record is treated in end_restore like one without
        // an entry.
        if (arr && atomarray_getsize(arr) > 0)
            table_store(h->restoretable, r->longname, arr);
        else if (arr)
            freeobject(arr);
    }
    return nullptr;
}

void *end_restore(H *h)
{
    if (!h->restoretable) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return nullptr;
    }
    // the loop's own table: a begin reached from an owner's setter drops
    // only the hub's pointer
    std::unique_ptr<kiv_hashtab, void (*)(kiv_hashtab *)> table(h->restoretable,
                                                               [](kiv_hashtab *t) { freeobject(t); });
    // From here the restore no longer counts as open. An owner's setter that calls set_blob has it
    // applied at once, and one that calls begin_restore gets a table of its own instead of
    // disturbing the one being walked.
    h->restoretable = nullptr;
    h->applytable = table.get();
    // With an empty table the whole walk is skipped, the fallbacks for records without an entry
    // included.
    if (hashtab_getsize(table.get()) > 0) {
        Held held(h);
        for (R *r : held.list) {
            if (!r->owner)
                continue;
            r->restored = 1;
            if (kiv_atomarray *arr = table_entry(table.get(), r->longname)) {
                kiv_atom_long ac = 0;
                kiv_atom *av = nullptr;
                atomarray_getatoms(arr, &ac, &av);
                if (ac <= 0 || !av)
                    continue;
                // The order of the tests matters: automated numbers go through the push, file
                // references through set_path, and what is left, stored values included, goes to
                // the owner with all its atoms.
                if (automated(r)) {
                    apply_automated(r, atom_getfloat(av));
                } else if (file_ref(r)) {
                    // The context lasts to the end of this branch, so the change that set_path
                    // causes is made under kFileSource.
                    P::ChangeContext c(r, kFileSource, true);
                    set_path(r, symbol_of(av));
                } else {
                    set_valueof(r, ac, av);
                }
            } else if (P::is_numeric(r->type) && r->invisible != P::kHidden) {
                // No entry was kept for this number, so its present liveval is pushed again.
                apply_automated(r, r->liveval);
            } else if (r->type == P::kFile) {
                set_path(r, r->fileref_path);
            }
        }
    }
    // A nested begin_restore has already cleared the pointer, and a nested end_restore may have
    // put its own table there, so it is reset only while it still names this table.
    if (h->applytable == table.get())
        h->applytable = nullptr;
    // If a setter has opened another restore, the pending blob may be that restore's and is left
    // for its own end.
    if (!h->restoretable && h->pendingblob) {
        sysmem_freehandle(static_cast<kiv_handle>(h->pendingblob));
        h->pendingblob = nullptr;
    }
    return nullptr;
}

// The same as end_restore, but inside an event context naming plugdevice. Owners called during the
// walk can ask is_in_endrestorepreset and learn that a preset is the cause. The context must be
// closed on every way out.
void *end_restore_preset(H *h)
{
    eventcontext_begin(P::kChangeKind, P::kNotifyBit | kPresetCode, 0, h->plugdevice);
    end_restore(h);
    eventcontext_end();
    return nullptr;
}

// Abandons an open restore: the table and the pending blob go and no owner is called. What
// begin_restore wrote into the records stays, so restored is still 0 and an initial value it took
// counts as used.
void *end_restore_invalid(H *h)
{
    if (h->restoretable)
        freeobject(h->restoretable);
    h->restoretable = nullptr;
    if (h->pendingblob)
        sysmem_freehandle(static_cast<kiv_handle>(h->pendingblob));
    h->pendingblob = nullptr;
    return nullptr;
}

void *is_in_endrestorepreset(H *h)
{
    // Walks from the innermost context outwards, so the answer is still yes when other contexts
    // were opened inside the preset's. The mask leaves the flag bits above the code out, and the
    // object test keeps another device's preset from matching.
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == P::kChangeKind && (c->variant & 0xffff) == kPresetCode && c->object == h->plugdevice)
            return reinterpret_cast<void *>(kiv_ptr_int(1));
    return nullptr;
}

// ---- the blob ----

// The stored values of the current list: long name -> atoms.
kiv_dictionary *blob_dictionary(H *h)
{
    // The caller owns the result, which may be empty, or null when no dictionary could be made.
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    Held held(h);
    for (R *r : held.list) {
        if (!r->owner || r->bogus != 0 || !named(r) || !stored(r))
            continue;
        bool have = false;
        {
            // The lock covers just this look at the pointer. It is released before the owner is
            // asked for its value below, since that call can come back to the same record.
            std::lock_guard<std::mutex> g(r->storedlock);
            have = r->storedvalue != nullptr;
        }
        // The owner is asked when nothing is kept yet, or each time when noblobcache is set. An
        // empty answer does not replace the value kept before.
        if (!have || r->noblobcache) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            object_getvalueof_ext(r->owner, &ac, &av, reinterpret_cast<kiv_atom_long>(r));
            if (ac > 0 && av)
                P::keep_stored(r, ac, av);
            if (av)
                sysmem_freeptr(av);
        }
        kiv_atom *av = nullptr;
        // Works on a copy of the kept atoms, freed below, so the dictionary can be filled without
        // holding storedlock.
        const kiv_atom_long n = P::copy_stored(r, &av);
        if (n > 0)
            if (kiv_atomarray *arr = storage_array(n, av, false))
                dictionary_appendatomarray(d, r->longname, arr);
        if (av)
            sysmem_freeptr(av);
    }
    return d;
}

kiv_dictionary *fileref_dictionary(H *h)
{
    kiv_dictionary *d = dictionary_new();
    Held held(h);
    // A record without a path is written with the empty symbol rather than left out, so restoring
    // clears the path instead of keeping whichever one is there by then.
    for (R *r : held.list)
        if (d && named(r) && file_ref(r))
            dictionary_appendsym(d, r->longname, r->fileref_path ? r->fileref_path : KIV_PSYM(""));
    return d;
}

// Takes over sub: it becomes part of d or is freed, so the caller must not use it again. An empty
// part leaves no key in d.
void append_if_any(kiv_dictionary *d, kiv_symbol *key, kiv_dictionary *sub)
{
    if (sub && dictionary_getentrycount(sub) > 0)
        dictionary_appenddictionary(d, key, sub);
    else if (sub)
        freeobject(sub);
}

// Applies a blob dictionary: into the restore table, or at once.
void apply_blob(H *h, kiv_dictionary *b)
{
    // During an open restore the values replace those in the hub's table and wait for end_restore.
    // Otherwise a table of this call's own is filled, and the second loop sets the values from it.
    const bool restoring = h->restoretable != nullptr;
    kiv_hashtab *t = restoring ? h->restoretable : hashtab_new(0);
    if (!t)
        return;
    Held held(h);
    for (R *r : held.list) {
        if (!named(r) || !stored(r))
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // A name missing from the blob is no error. The record keeps what begin_restore put in the
        // table or, outside a restore, the value its owner has.
        if (dictionary_getatoms(b, r->longname, &ac, &av) != 0 || ac < 1 || !av)
            continue;
        table_store(t, r->longname, storage_array(ac, av, r->type == P::kInt || r->type == P::kEnum));
    }
    if (restoring)
        return;
    // Setting starts only after all of b has been read, so no owner runs in the middle of that.
    // The record is tested again because a setter earlier in this loop may have changed it.
    for (R *r : held.list) {
        if (!r->owner || !named(r) || !stored(r))
            continue;
        if (kiv_atomarray *arr = table_entry(t, r->longname)) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(arr, &ac, &av);
            set_valueof(r, ac, av);
        }
    }
    freeobject(t);
}

// Returns null on success and -1 on failure. The block at *out stays the hub's, as lastblob, and
// is good until the next call, which frees it even if that call fails; the caller must copy what
// it wants to keep.
void *get_blob(H *h, void **out, kiv_atom_long *size)
{
    auto fail = reinterpret_cast<void *>(kiv_ptr_int(-1));
    if (h->lastblob)
        sysmem_freeptr(h->lastblob);
    h->lastblob = nullptr;
    if (!out || !size)
        return fail;
    *out = nullptr;
    *size = 0;
    const char *bytes = nullptr;
    kiv_atom_long n = 0;
    kiv_handle text = nullptr;
    // A blob set during an open restore has not reached the owners yet, so serializing them would
    // give the old values. The bytes that came in are returned instead.
    if (h->restoretable && h->pendingblob) {
        auto *pending = static_cast<kiv_handle>(h->pendingblob);
        bytes = pending->data;
        n = sysmem_handlesize(pending);
    } else {
        kiv_dictionary *d = blob_dictionary(h);
        if (!d)
            return fail;
        object_method(d, psym(P::k_serializeblob), &text);
        freeobject(d);
        if (!text)
            return fail;
        bytes = text->data;
        n = sysmem_handlesize(text);
    }
    // An empty text gives no block and is reported as a failure, with *out null and *size 0.
    void *block = n > 0 ? sysmem_newptr(n) : nullptr;
    if (block)
        std::memcpy(block, bytes, size_t(n));
    // text is set only when the values were serialized here. The pending handle is still the hub's
    // and is not freed.
    if (text)
        sysmem_freehandle(text);
    if (!block)
        return fail;
    h->lastblob = block;
    *out = block;
    *size = n;
    return nullptr;
}

void *set_blob(H *h, const char *data, kiv_atom_long size)
{
    if (!data || size <= 0)
        return nullptr;
    // While a restore is open the raw bytes are kept for get_blob, and a later blob replaces an
    // earlier one. They are kept before parsing, so this happens even for bytes that turn out not
    // to parse.
    if (h->restoretable) {
        if (h->pendingblob)
            sysmem_freehandle(static_cast<kiv_handle>(h->pendingblob));
        kiv_handle copy = sysmem_newhandle(size);
        if (copy)
            std::memcpy(copy->data, data, size_t(size));
        h->pendingblob = copy;
    }
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // Stays 1 while the values are parsed and applied, so code reached from there can tell that a
    // blob is being set. There must be no return between this line and the reset below.
    h->settingblob = 1;
    const auto e = kiv_ptr_int(object_method(d, psym(P::k_deserializeblob), reinterpret_cast<void *>(size), const_cast<char *>(data)));
    // Nothing is applied from bytes that do not parse, and the caller is not told: the result is
    // null either way.
    if (e == 0)
        apply_blob(h, d);
    freeobject(d);
    h->settingblob = 0;
    return nullptr;
}

// A round trip of the stored values: they are serialized, read back into the open restore's table
// and given to their owners by end_restore. set_blob leaves lastblob alone, so block stays valid
// while it is read.
void *blob_test(H *h)
{
    begin_restore(h);
    void *block = nullptr;
    kiv_atom_long n = 0;
    get_blob(h, &block, &n);
    if (block)
        set_blob(h, static_cast<const char *>(block), n);
    end_restore(h);
    return nullptr;
}

// ---- the values dictionary ----

kiv_err save_params(H *h, kiv_dictionary *d)
{
    if (!h || !d)
        return -1;
    // Gathering and swapping first brings the current list up to date, so the loops below and the
    // two sub-dictionaries work from the same parameters.
    P::param_hub_gather(h, 0);
    P::param_hub_swap(h);
    // An indexed record without an owner is still written, with 0.0, so its name keeps an entry in
    // the dictionary.
    if (Set *c = h->current.load(); c && c->indexed)
        for (kiv_int32 i = 0; i < c->indexedcount.load(); i++)
            if (R *r = c->indexed[i].load(); r && named(r))
                dictionary_appendfloat(d, r->longname, r->owner ? r->automation_value : 0.0);
    append_if_any(d, psym(P::k_blob), blob_dictionary(h));
    append_if_any(d, psym(P::k_fileref), fileref_dictionary(h));
    return 0;
}

// The m_ functions are the forms registered as methods; they pass the error code back as a
// pointer-sized integer.
void *m_save_params(H *h, kiv_dictionary *d)
{
    return reinterpret_cast<void *>(kiv_ptr_int(save_params(h, d)));
}

kiv_err restore_params(H *h, kiv_dictionary *d)
{
    if (!h || !d)
        return -1;
    Set *c = h->current.load();
    const kiv_int32 n = c && c->indexed ? c->indexedcount.load() : 0;
    // Has to come before the values below: apply_blob sees the open table and queues into it, and
    // the file loop writes to it directly. end_restore then hands everything to the owners in one
    // walk.
    begin_restore(h);
    for (kiv_int32 i = 0; i < n; i++) {
        R *r = c->indexed[i].load();
        double v = 0;
        // Values are looked up by long name and set by the present index, so a dictionary saved
        // with the parameters in another order still restores. A name that is missing leaves its
        // value alone.
        if (r && named(r) && dictionary_getfloat(d, r->longname, &v) == 0)
            P::hub_setautomationvalue(h, i, v, 0, 0, 0);
    }
    void *blob = nullptr;
    if (dictionary_getdictionary(d, psym(P::k_blob), &blob) == 0 && blob)
        apply_blob(h, static_cast<kiv_dictionary *>(blob));
    void *files = nullptr;
    if (dictionary_getdictionary(d, psym(P::k_fileref), &files) == 0 && files) {
        Held held(h);
        for (R *r : held.list) {
            if (r->type != P::kFile || !named(r))
                continue;
            kiv_atom a;
            // A path given here wins over one already in the table. A string object is turned into
            // a symbol first, and an atom that is not text becomes the empty path.
            if (dictionary_getatom(static_cast<kiv_dictionary *>(files), r->longname, &a) == 0) {
                atom_setsym(&a, symbol_of(&a));
                // Reached only when neither begin_restore nor the blob has left an entry for this
                // file, so a path from either of them is not overwritten.
                table_store(h->restoretable, r->longname, atomarray_new(1, &a));
            } else if (!table_entry(h->restoretable, r->longname)) {
                // not mentioned: the reference it has stays
                atom_setsym(&a, r->fileref_path ? r->fileref_path : KIV_PSYM(""));
                table_store(h->restoretable, r->longname, atomarray_new(1, &a));
            }
        }
    }
    end_restore(h);
    return 0;
}

void *m_restore_params(H *h, kiv_dictionary *d)
{
    return reinterpret_cast<void *>(kiv_ptr_int(restore_params(h, d)));
}

// A dictionary written as JSON into a new handle at *out (which must be empty).
kiv_err to_json(kiv_dictionary *d, kiv_handle *out)
{
    // d is freed whether or not the writing succeeds, so callers give it up with the call.
    kiv_err e = dictionary_tojson(d, out);
    freeobject(d);
    return e;
}

void *m_save_params_json(H *h, kiv_handle *out)
{
    // A handle that is already filled is refused, not overwritten, which would lose it.
    if (!out || *out)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_dictionary *d = dictionary_new();
    if (!d || save_params(h, d) != 0) {
        if (d)
            freeobject(d);
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    }
    return reinterpret_cast<void *>(kiv_ptr_int(to_json(d, out)));
}

// fn with the dictionary a JSON text gives; -1 for text that gives none.
template <typename Fn> void *from_json(const char *text, Fn fn)
{
    // (the parse leaves d empty for a text that is no object)
    const char *start = text;
    // Leading white space is skipped to find the first real character. A text such as " [1]" or a
    // null pointer gives no dictionary, and the result is -1 without fn being called.
    while (start && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n'))
        start++;
    kiv_dictionary *d = start && *start == '{' ? dictionary_new() : nullptr;
    kiv_err e = -1;
    if (d && dictionary_parsejson(d, kiv_atom_long(std::strlen(text)), text) == 0)
        e = fn(d);
    // The dictionary lives only for the call, so fn must not keep it.
    if (d)
        freeobject(d);
    return reinterpret_cast<void *>(kiv_ptr_int(e));
}

void *m_restore_params_json(H *h, const char *text)
{
    return from_json(text, [h](kiv_dictionary *d) { return restore_params(h, d); });
}

// ---- remotes ----

kiv_err save_remotes(H *h, kiv_dictionary *d)
{
    if (!h || !d)
        return -1;
    if (Set *c = h->current.load(); c && c->remotes)
        for (kiv_int32 i = 0; i < c->remotecount; i++) {
            void *x = c->remotes[i];
            void *box = nullptr;
            // A remote without a box has no path to be found by later, so it is left out.
            if (!x || object_isnogood(x) || object_obex_lookup(x, KIV_PSYM("#B"), &box) != 0 || !box)
                continue;
            // Each entry pairs the path of a remote's box with the remote's last index, which
            // restore_remotes reads back through resolve_boxpath.
            dictionary_appendlong(d, jbox_get_boxpath(box), object_attr_getlong(x, KIV_PSYM("lastindex")));
        }
    return 0;
}

void send_index(void *x, kiv_atom_long i)
{
    object_method(x, KIV_PSYM("index"), reinterpret_cast<void *>(i));
}

// Works in three steps: every remote in the owner's table is sent -1, those named in d get their
// saved index, and the current set is sorted by the result and numbered again from 0.
kiv_err restore_remotes(H *h, kiv_dictionary *d)
{
    if (!h || !d)
        return -1;
    void *table = nullptr;
    if (h->owner)
        object_obex_lookup(h->owner, psym(P::k_u_remote_hash), &table);
    if (table) {
        // The remotes are collected first and messaged afterwards, so the table is not being
        // walked while their "index" methods run.
        std::vector<void *> all;
        hashtab_funall(
            static_cast<kiv_hashtab *>(table),
            [](void *obj, void *arg) -> kiv_atom_long {
                if (void *x = static_cast<kiv_hashtab_entry *>(obj)->value)
                    static_cast<std::vector<void *> *>(arg)->push_back(x);
                return 0;
            },
            &all);
        for (void *x : all)
            send_index(x, -1);
    }
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) == 0) {
        for (kiv_atom_long k = 0; k < n; k++) {
            kiv_atom_long v = 0;
            void *box = P::resolve_boxpath(h->owner, keys[k]);
            // A path that no longer leads to a box is skipped, and the other entries still apply.
            if (!box || dictionary_getlong(d, keys[k], &v) != 0)
                continue;
            void *x = jbox_get_object(box);
            send_index(x ? x : box, v);
        }
        dictionary_freekeys(d, n, keys);
    }
    // Read only now, since the messages above may have led to another current set.
    Set *c = h->current.load();
    if (c && c->remotecount > 0 && c->remotes) {
        std::vector<void *> live;
        for (kiv_int32 i = 0; i < c->remotecount; i++)
            if (c->remotes[i])
                live.push_back(c->remotes[i]);
        // The unsigned cast puts -1 last, as 4294967295. Remotes at 2, -1 and 0 are sorted to 0,
        // 2, -1 and then numbered 0, 1, 2, which closes gaps and gives unmentioned remotes the
        // places at the end. Equal indices keep their order.
        auto last = [](void *x) { return kiv_uint32(object_attr_getlong(x, KIV_PSYM("lastindex"))); };
        std::stable_sort(live.begin(), live.end(), [&](void *a, void *b) { return last(a) < last(b); });
        // live has no null slots, so the array is packed towards the front and the count shrinks
        // to match.
        for (size_t i = 0; i < live.size(); i++)
            c->remotes[i] = live[i];
        c->remotecount = kiv_int32(live.size());
        for (size_t i = 0; i < live.size(); i++)
            send_index(live[i], kiv_atom_long(i));
    }
    return 0;
}

void *m_save_remotes(H *h, kiv_dictionary *d)
{
    return reinterpret_cast<void *>(kiv_ptr_int(save_remotes(h, d)));
}

void *m_save_remotes_json(H *h, kiv_handle *out)
{
    if (!out || *out)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_dictionary *d = dictionary_new();
    if (!d || save_remotes(h, d) != 0) {
        if (d)
            freeobject(d);
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    }
    return reinterpret_cast<void *>(kiv_ptr_int(to_json(d, out)));
}

void *m_restore_remotes(H *h, kiv_dictionary *d)
{
    return reinterpret_cast<void *>(kiv_ptr_int(restore_remotes(h, d)));
}

void *m_restore_remotes_json(H *h, const char *text)
{
    return from_json(text, [h](kiv_dictionary *d) { return restore_remotes(h, d); });
}

// ---- the document's "parameters" entry ----

void *append_to_dictionary(H *h, kiv_dictionary *d)
{
    kiv_hashtab *names = h->owner ? P::name_table(h->owner) : nullptr;
    kiv_dictionary *e = nullptr;
    if (names && hashtab_getsize(names) > 0 && d) {
        e = dictionary_new();
        std::vector<R *> records;
        hashtab_funall(
            names,
            [](void *obj, void *arg) -> kiv_atom_long {
                if (void *x = static_cast<kiv_hashtab_entry *>(obj)->value)
                    static_cast<std::vector<R *> *>(arg)->push_back(static_cast<R *>(x));
                return 0;
            },
            &records);
        // the entries go in the order of their paths: the table's own order
        // follows its keys' addresses, so an unchanged document saved again
        // keeps its bytes
        std::vector<std::pair<kiv_symbol *, R *>> entries;
        for (R *r : records) {
            if (!r || !r->owner)
                continue;
            void *attr = object_attr_get(r->owner, valueof());
            if (!attr)
                continue;
            kiv_symbol *path = object_attr_getsym(attr, KIV_PSYM("parameter_path"));
            // a box whose path cannot be made shares no entry with another
            if (path && path->name[0])
                entries.emplace_back(path, r);
            // Saving clears the dirty mark, also for a record that got no entry above because its
            // path is empty.
            if (r->index >= 0)
                object_attr_setlong(r->owner, KIV_PSYM("parameter_dirty"), 0);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return std::strcmp(a.first->name, b.first->name) < 0; });
        for (const auto &[path, r] : entries) {
            if (!e)
                break;
            // The layout is long name, short name, order. cached_vals builds its answer for a
            // placeholder in the same order, so the two have to change together.
            kiv_atom av[3];
            atom_setsym(av, r->longname ? r->longname : KIV_PSYM(""));
            atom_setsym(av + 1, r->shortname ? r->shortname : KIV_PSYM(""));
            atom_setlong(av + 2, r->order);
            dictionary_appendatoms(e, path, 3, av);
        }
    }
    // Without a plugdevice the set is gathered and swapped here, after the entries have been
    // collected.
    if (!h->plugdevice) {
        P::param_hub_gather(h, 0);
        P::param_hub_swap(h);
    }
    // the banks' own entry comes with the banks
    if (e)
        dictionary_appenddictionary(d, psym(P::k_parameters), e);
    return nullptr;
}

void *restore_from_dictionary(H *h, kiv_dictionary *d)
{
    // The hub keeps a clone of its own and drops the one before, so d stays the caller's. A null d
    // just clears it. cached_vals later takes the entries out of the clone one by one.
    if (h->savedparams)
        freeobject(h->savedparams);
    h->savedparams = d ? object_clone(d) : nullptr;
    return nullptr;
}

// The array returned belongs to the caller. The saved document entry is tried first, then a
// placeholder record in the current set; null means that neither knows the path.
kiv_atomarray *cached_vals(H *h, kiv_symbol *path)
{
    if (!path)
        return nullptr;
    auto *saved = static_cast<kiv_dictionary *>(h->savedparams);
    if (saved && dictionary_hasentry(saved, path)) {
        kiv_atomarray *out = nullptr;
        void *arr = nullptr;
        if (dictionary_entryisatomarray(saved, path) && dictionary_getatomarray(saved, path, &arr) == 0 && arr) {
            out = atomarray_clone(static_cast<kiv_atomarray *>(arr));
        } else {
            // An entry that is not held as an array is a single atom and is wrapped in an array of
            // one, so callers get the same form in both cases.
            kiv_atom a;
            if (dictionary_getatom(saved, path, &a) == 0) {
                if (atom_gettype(&a) == KIV_A_OBJ)
                    atom_setsym(&a, symbol_of(&a));
                out = atomarray_new(1, &a);
            }
        }
        // A saved entry is handed out once: a second request for the same path goes on to the
        // placeholders.
        dictionary_deleteentry(saved, path);
        return out;
    }
    // (one look at the current set, asked once per registration: only the
    // placeholder found is held while its settings are copied)
    R *r = nullptr;
    if (Set *c = h->current.load(); c && c->params && P::any_saved_boxpath())
        for (R *q : *c->params)
            if (q->bogus >= 2 && q->savedboxpath == path) {
                r = q;
                break;
            }
    if (r) {
        object_retain(r);
        kiv_atom av[4];
        atom_setsym(av, r->longname ? r->longname : KIV_PSYM(""));
        atom_setsym(av + 1, r->shortname ? r->shortname : KIV_PSYM(""));
        atom_setlong(av + 2, r->order);
        kiv_atom *sv = nullptr;
        const kiv_atom_long n = P::copy_saved(r, &sv);
        kiv_atomarray *out;
        if (n > 0) {
            // The saved settings travel as a nested array in a fourth atom. The flag makes the
            // outer array free it, so the caller has one object to release; with no settings there
            // are three atoms and no flag.
            atom_setobj(av + 3, atomarray_new(n, sv));
            out = atomarray_new(4, av);
            if (out)
                atomarray_flags(out, KIV_ATOMARRAY_FLAG_FREECHILDREN);
        } else {
            out = atomarray_new(3, av);
        }
        if (sv)
            sysmem_freeptr(sv);
        object_release(r);
        return out;
    }
    return nullptr;
}

// The same array is given at *out and as the result. It is one object and must be freed once.
void *get_cached_vals(H *h, kiv_symbol *path, kiv_atomarray **out)
{
    kiv_atomarray *a = cached_vals(h, path);
    if (out)
        *out = a;
    return a;
}

// ---- snapshots and defaults ----

void *get_value_dictionary(H *h, kiv_dictionary *d)
{
    if (!d)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_dictionary *v = dictionary_new();
    kiv_err e = v ? save_params(h, v) : -1;
    // On success v becomes part of d under its own key. On failure it is freed and d is left as it
    // was.
    if (e == 0)
        dictionary_appenddictionary(d, KIV_PSYM("parameter_values"), v);
    else if (v)
        freeobject(v);
    return reinterpret_cast<void *>(kiv_ptr_int(e));
}

void *set_value_dictionary(H *h, kiv_dictionary *d)
{
    Set *c = h->current.load();
    // Indexed records with bogus 2 or 3 stand for parameters not yet matched up, so finding one
    // asks for a new gathering before values are restored by name.
    bool placeholder = false;
    if (c && c->indexed)
        for (kiv_int32 i = 0; i < c->indexedcount.load(); i++)
            if (R *r = c->indexed[i].load(); r && (r->bogus == 2 || r->bogus == 3))
                placeholder = true;
    // Gathering is skipped when the set is there, has been gathered and holds no such record. It
    // comes before the test of d, so it may happen even when -1 is returned.
    if (!c || !object_method(h, KIV_PSYM("has_gathered")) || placeholder) {
        P::param_hub_gather(h, 0);
        P::param_hub_swap(h);
    }
    void *v = nullptr;
    if (!d || dictionary_getdictionary(d, KIV_PSYM("parameter_values"), &v) != 0 || !v)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    return reinterpret_cast<void *>(kiv_ptr_int(restore_params(h, static_cast<kiv_dictionary *>(v))));
}

void *back_to_default(H *h)
{
    Held held(h);
    for (R *r : held.list) {
        // Skips records that are unowned, have their initial value switched off or have none.
        if (!r->owner || !r->initial_enable || !r->initial)
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(r->initial, &ac, &av);
        if (ac > 0 && av) {
            std::vector<kiv_atom> copy(av, av + ac);
            object_attr_setvalueof(r, KIV_PSYM("parameter_maxval"), ac, copy.data());
        }
    }
    return nullptr;
}

} // namespace

// Box-id paths: "id::id::id", a level optionally "id.k" for the k-th
// patcher of a host that holds several.
void *kiv::params::resolve_boxpath(void *patcher, kiv_symbol *path)
{
    if (!patcher || !path || !path->name[0])
        return nullptr;
    std::string rest = path->name;
    void *p = patcher;
    // Each turn resolves one level. "obj-3.2::obj-7" finds no box with the id "obj-3.2", so it
    // takes box "obj-3" with k = 2, goes into the patcher whose index is 2, and looks up "obj-7"
    // there. A path of more than 256 levels gives null.
    for (int depth = 0; p && depth < 256; depth++) {
        const size_t cut = rest.find("::");
        const std::string part = rest.substr(0, cut);
        // The whole part is tried as an id first, so an id that itself contains a dot is still
        // found.
        void *box = jpatcher_getboxbyid(p, gensym(part.c_str()));
        long k = 0;
        if (!box) {
            const size_t dot = part.rfind('.');
            char *end = nullptr;
            if (dot != std::string::npos && dot + 1 < part.size()) {
                k = std::strtol(part.c_str() + dot + 1, &end, 10);
                // The suffix must be digits to the end and above 0: "obj-3.x" and "obj-3.0" are
                // not read as an index, and the path then fails.
                if (end && *end == 0 && k > 0)
                    box = jpatcher_getboxbyid(p, gensym(part.substr(0, dot).c_str()));
            }
        }
        // The last level returns the box itself, so an index written there helps to find the box
        // but chooses no patcher.
        if (!box || cut == std::string::npos)
            return box;
        rest = rest.substr(cut + 2);
        void *host = jbox_get_object(box);
        void *next = nullptr;
        kiv_atom_long index = 0;
        for (int n = 0; host && n < 4096; n++) {
            void *sub = object_subpatcher(host, &index, nullptr);
            if (!sub)
                break;
            // Without an index the first patcher the host offers is taken. With one, the host must
            // have a "getindex" method, and a host without it never matches.
            if (k == 0) {
                next = sub;
                break;
            }
            if (object_getmethod(host, KIV_PSYM("getindex")) &&
                kiv_ptr_int(object_method(host, KIV_PSYM("getindex"), sub)) == k) {
                next = sub;
                break;
            }
        }
        // Null when no patcher fits, which ends the loop and gives null for the whole path.
        p = next;
    }
    return nullptr;
}

void kiv::params::param_hub_restore_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } own[] = {
        {"beginrestore", kmeth(begin_restore)},
        {"endrestore", kmeth(end_restore)},
        {"endrestorepreset", kmeth(end_restore_preset)},
        {"endrestorepreset_invalid", kmeth(end_restore_invalid)},
        {"is_in_endrestorepreset", kmeth(is_in_endrestorepreset)},
        {"getblob", kmeth(get_blob)},
        {"setblob", kmeth(set_blob)},
        {"blobtest", kmeth(blob_test)},
        {"saveparamstodictionary", kmeth(m_save_params)},
        {"saveparamstojson", kmeth(m_save_params_json)},
        {"restoreparamsfromdictionary", kmeth(m_restore_params)},
        {"restoreparamsfromjson", kmeth(m_restore_params_json)},
        {"saveremotestodictionary", kmeth(m_save_remotes)},
        {"saveremotestojson", kmeth(m_save_remotes_json)},
        {"restoreremotesfromdictionary", kmeth(m_restore_remotes)},
        {"restoreremotesfromjson", kmeth(m_restore_remotes_json)},
        {"appendtodictionary", kmeth(append_to_dictionary)},
        {"restorefromdictionary", kmeth(restore_from_dictionary)},
        {"getcachedvalsforboxpath", kmeth(get_cached_vals)},
        {"getvaluedictionary", kmeth(get_value_dictionary)},
        {"setvaluedictionary", kmeth(set_value_dictionary)},
        {"backtodefault", kmeth(back_to_default)},
    };
    // The functions go in through kmeth casts and as KIV_A_CANT, with no argument types given, so
    // a caller has to pass exactly the arguments of the function listed beside the name.
    for (const Method &m : own)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}
