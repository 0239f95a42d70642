// What hosts, scripts and windows ask of a hub (by index, by long name, the
// "api_" scripting interface, remotes, files, focus, the parameters window),
// the queries about boxes and named parameters that the patcher view and the
// mappings use, and the host update a record queues.
#include "params/param_hub.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "params/param_symbols.h"
#include "params/params_seams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using kiv::params::psym;
namespace P = kiv::params;

namespace {

using H = kiv_param_hub;
using R = kiv_param_object;
using Set = kiv_param_hub_set;

// Hub methods return void *, so whole-number answers travel in the pointer itself and callers cast
// them back, as param_api_verify_paramname() does with its 1 or 0.
void *answer(kiv_atom_long v)
{
    return reinterpret_cast<void *>(v);
}

// Failure is -1 cast to a pointer and plain success is nullptr, which casts back to 0. A caller
// must therefore not read a non-null answer as success.
void *const kFail = answer(-1);

// A null x, a failed lookup and an entry stored as null all give nullptr here. Code that must tell
// a missing entry from a null one does its own lookup, as opted_out() does.
void *obex_entry(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

const char *text_of(kiv_symbol *s)
{
    return s ? s->name : "";
}

// Slot i of the current index, when it holds a live record.
R *at(H *h, kiv_atom_long i)
{
    // The current set is loaded once, so the bounds test and the slot read below concern the same
    // set even if another is swapped in meanwhile.
    Set *c = h->current.load();
    // With a count of 3, indices 0 to 2 pass. A set that was never gathered has the count -1, so
    // no index passes.
    if (!c || !c->indexed || i < 0 || i >= c->indexedcount.load())
        return nullptr;
    R *r = c->indexed[i].load();
    // The class must match exactly, because callers read the record's fields straight from the
    // result.
    return r && objlive_class(r) == P::param_object_class() ? r : nullptr;
}

// Callers load h->current again after this, since the set they held before the swap may no longer
// be the current one.
void gather_and_swap(H *h)
{
    P::param_hub_gather(h, 0);
    P::param_hub_swap(h);
}

// Gathers with flag 0 and swaps when the current set is none or was never
// gathered (the by-name methods).
void ensure_gathered(H *h)
{
    Set *c = h->current.load();
    // The count -1 (never gathered) differs from 0 (gathered and empty), so a hub without
    // parameters is not gathered again at each query.
    if (!c || c->indexedcount.load() == -1)
        gather_and_swap(h);
}

// The enum item texts of r (or its icons): symbols' texts, numbers as text.
std::vector<kiv_symbol *> item_names(const kiv_atom *items, kiv_int32 n)
{
    std::vector<kiv_symbol *> v;
    // A null item array gives an empty list whatever n says.
    for (kiv_int32 k = 0; items && k < n; k++) {
        const kiv_atom *a = &items[k];
        if (atom_gettype(a) == KIV_A_SYM) {
            v.push_back(atom_getsym(a));
        } else {
            char buf[64];
            if (atom_gettype(a) == KIV_A_LONG)
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(atom_getlong(a)));
            else
                std::snprintf(buf, sizeof buf, "%g", atom_getfloat(a));
            // Interning gives the text a life beyond buf, which names_answer() relies on when it
            // hands out the name pointers. A float item 0.5 becomes "0.5", and 2.0 becomes "2".
            v.push_back(gensym(buf));
        }
    }
    return v;
}

// lo and hi as "getparamvaluerange" gives them.
void value_range(const R *r, double &lo, double &hi)
{
    // An Enum's range is its item positions: 4 items give 0 to 3, and an Enum without items gives
    // 0 to 0 rather than 0 to -1. range_of() uses the same rule, so the two must change together.
    if (r->type == P::kEnum) {
        lo = 0;
        hi = std::max<kiv_int32>(r->enumcount - 1, 0);
    } else {
        lo = r->mmin;
        hi = r->mmax;
    }
}

// ---- by index ----

void *m_getparamcount(H *h, kiv_atom_long *count)
{
    if (!count)
        return kFail;
    // The queries that take an index go through at(), which reads the current set and never
    // gathers. A caller starting on a hub without a set needs this call, or another that gathers,
    // before an index means anything.
    if (!h->current.load())
        gather_and_swap(h);
    Set *c = h->current.load();
    *count = c ? c->indexedcount.load() : 0;
    return nullptr;
}

// The out text is "" before any lookup, so a caller that ignores the failure answer still holds a
// valid string. The text returned belongs to the symbol and must not be freed.
void *name_answer(H *h, kiv_atom_long i, const char **out, P::ParamSymbol which)
{
    if (!out)
        return kFail;
    *out = "";
    R *r = at(h, i);
    if (!r)
        return kFail;
    kiv_symbol *s = object_attr_getsym(r, psym(which));
    if (!s)
        return kFail;
    *out = s->name;
    return nullptr;
}

void *m_getparamname(H *h, kiv_atom_long i, const char **out)
{
    return name_answer(h, i, out, P::k_parameter_longname);
}

void *m_getparamshortname(H *h, kiv_atom_long i, const char **out)
{
    return name_answer(h, i, out, P::k_parameter_shortname);
}

// A bad index leaves -1 in *type beside the failure answer.
void *m_getparamtype(H *h, kiv_atom_long i, kiv_atom_long *type)
{
    if (!type)
        return kFail;
    *type = -1;
    R *r = at(h, i);
    if (!r)
        return kFail;
    *type = r->type;
    return nullptr;
}

void *m_getparamvaluerange(H *h, kiv_atom_long i, float *lo, float *hi)
{
    if (!lo || !hi)
        return kFail;
    *lo = *hi = 0;
    R *r = at(h, i);
    if (!r)
        return kFail;
    double l = 0, u = 0;
    value_range(r, l, u);
    *lo = float(l);
    *hi = float(u);
    return nullptr;
}

void *m_getparammodmode(H *h, kiv_atom_long i, kiv_atom_long *mode)
{
    if (!mode)
        return kFail;
    *mode = 0;
    R *r = at(h, i);
    if (!r)
        return kFail;
    // Float reports its mode as it is, Int reports 4 or else 0, and other types keep the 0 set
    // above. An Int record with modmode 2 thus answers 0.
    if (r->type == P::kFloat)
        *mode = r->modmode;
    else if (r->type == P::kInt)
        *mode = r->modmode == 4 ? 4 : 0;
    return nullptr;
}

void *m_getparammodrange(H *h, kiv_atom_long i, float *lo, float *hi)
{
    if (!lo || !hi)
        return kFail;
    *lo = *hi = 0;
    R *r = at(h, i);
    if (!r)
        return kFail;
    *lo = float(r->modmin);
    *hi = float(r->modmax);
    return nullptr;
}

void *m_getparamdefault(H *h, kiv_atom_long i, float *value, kiv_atom_long *has)
{
    if (!value || !has)
        return kFail;
    *value = 0;
    *has = 0;
    R *r = at(h, i);
    if (!r)
        return kFail;
    *has = 1;
    *value = float(P::uncurve(P::range_of(r), r->liveval));
    return nullptr;
}

void *m_getparamcurrentvalue(H *h, kiv_atom_long i, double *value)
{
    if (!value)
        return kFail;
    *value = 0;
    R *r = at(h, i);
    if (!r)
        return kFail;
    *value = P::uncurve(P::range_of(r), r->liveval);
    return nullptr;
}

void *m_getparamvalue(H *h, kiv_atom_long i, float *value)
{
    if (!value)
        return kFail;
    *value = 0;
    R *r = at(h, i);
    // This is the automation value, not liveval. A record without an owner answers 0 and still
    // counts as success.
    if (!r)
        return kFail;
    *value = r->owner ? float(r->automation_value) : 0.0f;
    return nullptr;
}

void *m_getparamvaluestring(H *h, kiv_atom_long i, double v, const char **text)
{
    if (!text)
        return kFail;
    *text = "";
    R *r = at(h, i);
    if (!r)
        return kFail;
    // value_to_text() hands over a new block. Its text is interned so that the answer outlives the
    // block, which is freed here; the caller owns nothing.
    char *buf = nullptr;
    P::value_to_text(r, v, &buf);
    if (buf) {
        *text = gensym(buf)->name;
        sysmem_freeptr(buf);
    }
    return nullptr;
}

void *m_getstringparamvalue(H *h, kiv_atom_long i, float *value, const char *text)
{
    if (!value)
        return kFail;
    *value = 0;
    R *r = at(h, i);
    if (!r || !text)
        return kFail;
    // The owner's own "stringtovalue" method takes precedence. Without one the record parses the
    // text by its unit style, with the automation value as the value before.
    if (r->owner && object_getmethod(r->owner, KIV_PSYM("stringtovalue"))) {
        // Starting from 0 keeps the result defined if the owner's method writes nothing.
        double d = 0;
        object_method(r->owner, KIV_PSYM("stringtovalue"), const_cast<char *>(text), &d);
        *value = float(d);
    } else {
        *value = float(P::text_to_value(r, text, r->automation_value));
    }
    return nullptr;
}

// The texts of r's items into the hub's array `kept` (the previous one freed).
void *names_answer(H *h, kiv_atom_long i, const char ***names, kiv_atom_long *count, bool icons)
{
    if (!names || !count)
        return kFail;
    *names = nullptr;
    *count = 0;
    R *r = at(h, i);
    if (!r || r->type != P::kEnum)
        return kFail;
    // Names and icons have a slot each, so fetching one list leaves the other valid. An array
    // lasts until the next successful lookup of the same kind, whichever parameter that one asks
    // about.
    char **&kept = icons ? h->enumicons : h->enumnames;
    if (kept) {
        sysmem_freeptr(kept);
        // The slot is cleared before the exits below. Otherwise an empty list or a failed
        // allocation would leave a freed pointer here, and the next call would free it again.
        kept = nullptr;
    }
    const std::vector<kiv_symbol *> v =
        icons ? item_names(r->enumicons, r->enumiconcount) : item_names(r->enumitems, r->enumcount);
    // An Enum without items is a success, with a null array and a count of 0.
    if (v.empty())
        return nullptr;
    kept = static_cast<char **>(sysmem_newptr(sizeof(char *) * v.size()));
    if (!kept)
        return kFail;
    // The hub owns just the array of pointers; the texts belong to their symbols, so freeing the
    // array is enough.
    for (size_t k = 0; k < v.size(); k++)
        kept[k] = const_cast<char *>(v[k]->name);
    *names = const_cast<const char **>(kept);
    *count = kiv_atom_long(v.size());
    return nullptr;
}

void *m_getparamenumnames(H *h, kiv_atom_long i, const char ***names, kiv_atom_long *count)
{
    return names_answer(h, i, names, count, false);
}

void *m_getparamenumicons(H *h, kiv_atom_long i, const char ***names, kiv_atom_long *count)
{
    return names_answer(h, i, names, count, true);
}

void *m_assignment_changed(H *h, kiv_atom_long i, kiv_atom_long kind, const char *text)
{
    R *r = at(h, i);
    if (!r)
        return kFail;
    // A null text stores the empty symbol, which is how an assignment text is cleared.
    kiv_symbol *s = gensym(text ? text : "");
    // Kinds 1, 2 and 3 choose the MIDI, key and macro text. Another kind changes nothing and is
    // still answered as success.
    if (kind == 1)
        r->assignment_text_midi = s;
    else if (kind == 2)
        r->assignment_text_key = s;
    else if (kind == 3)
        r->assignment_text_macro = s;
    return nullptr;
}

// ---- by name ----

// The first indexed record bearing the long name.
R *named(H *h, kiv_symbol *name)
{
    Set *c = h->current.load();
    if (!name || !c || !c->indexed)
        return nullptr;
    // A never gathered set has the count -1, so the loop does not run. Where two records bear the
    // name, the lower index wins.
    for (kiv_int32 i = 0, n = c->indexedcount.load(); i < n; i++) {
        R *r = c->indexed[i].load();
        // Symbols are interned, so equal names are the same pointer and no text is compared.
        if (r && objlive_class(r) && object_attr_getsym(r, psym(P::k_parameter_longname)) == name)
            return r;
    }
    return nullptr;
}

// This lookup does not gather, and an unknown name is a success with null in *out. Callers must
// test *out, not the answer.
void *m_getnamedparameter(H *h, kiv_symbol *name, void **out)
{
    if (!out)
        return kFail;
    *out = named(h, name);
    return nullptr;
}

void *m_getparamvaluebyname(H *h, kiv_symbol *name, double *value)
{
    if (!value)
        return kFail;
    // named() searches just the current set, so the gathering has to come first. On failure *value
    // is left as the caller had it, unlike in the index queries, which preset it.
    ensure_gathered(h);
    R *r = named(h, name);
    if (!r || !r->owner)
        return kFail;
    // The record is looked up again through the owner, and the value is 0 when the owner has none.
    R *own = P::record_of(r->owner);
    *value = own ? P::curve(P::range_of(own), own->liveval) : 0.0;
    return nullptr;
}

void *m_setparamvaluebyname(H *h, kiv_symbol *name, double v)
{
    ensure_gathered(h);
    R *r = named(h, name);
    if (!r || !r->owner)
        return kFail;
    // The value goes to the owner rather than into the record, and the owner side's result becomes
    // the answer.
    return answer(object_parameter_value_set(r->owner, 1, nullptr, &v, 0));
}

// Six atoms: "min" lo "max" hi "units" units. A given array of fewer than
// six atoms is never written: a new one is made.
void *m_getparaminfobyname(H *h, kiv_symbol *name, kiv_atom_long *count, kiv_atom **av)
{
    // The answer is null in each case, so the outcome shows in *count: 6 when the atoms are
    // filled, 0 when the allocation failed, and untouched when the name is unknown or its record
    // has no owner.
    if (!count || !av)
        return nullptr;
    ensure_gathered(h);
    R *r = named(h, name);
    if (!r || !r->owner)
        return nullptr;
    // An array given with *count 4 is replaced by a new one in *av. The caller's own array is not
    // freed here, so the caller must keep its pointer to it.
    if (!*av || *count < 6) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 6));
        if (!*av) {
            *count = 0;
            return nullptr;
        }
    }
    double lo = 0, hi = 0;
    value_range(r, lo, hi);
    kiv_atom *a = *av;
    atom_setsym(&a[0], KIV_PSYM("min"));
    atom_setfloat(&a[1], lo);
    atom_setsym(&a[2], KIV_PSYM("max"));
    atom_setfloat(&a[3], hi);
    atom_setsym(&a[4], KIV_PSYM("units"));
    atom_setsym(&a[5], r->units ? r->units : gensym(""));
    *count = 6;
    return nullptr;
}

// ---- the scripting interface ----

std::vector<R *> scripting(H *h)
{
    // The list is built afresh at each call and holds the numeric parameters whose bogus is 0. The
    // api_ methods share this filter, so a name that is counted is also one that can be looked up.
    std::vector<R *> v;
    for (R *r : P::param_hub_params(h, true))
        if (P::is_numeric(r->type) && r->bogus == 0)
            v.push_back(r);
    return v;
}

R *scripting_named(H *h, kiv_symbol *name)
{
    for (R *r : scripting(h))
        if (r->longname == name)
            return r;
    return nullptr;
}

void *m_api_getparamcount(H *h)
{
    return answer(kiv_atom_long(scripting(h).size()));
}

void *m_api_getparamnames(H *h)
{
    // Null means there is no set to list. A set without scripting parameters gives an empty atom
    // array instead.
    Set *c = h->current.load();
    if (!c || !c->params)
        return nullptr;
    std::vector<kiv_atom> names;
    for (R *r : scripting(h)) {
        kiv_atom a;
        // A record without a long name still takes a place, as the empty symbol, so the list is as
        // long as the count from api_getparamcount.
        atom_setsym(&a, r->longname ? r->longname : gensym(""));
        names.push_back(a);
    }
    return atomarray_new(kiv_atom_long(names.size()), names.empty() ? nullptr : names.data());
}

void *m_api_verify_paramname(H *h, kiv_symbol *name)
{
    return answer(scripting_named(h, name) ? 1 : 0);
}

void *m_api_box_fromparamname(H *h, kiv_symbol *name)
{
    R *r = scripting_named(h, name);
    if (!r || !r->owner)
        return nullptr;
    // The answer is the owner's box, or the owner itself when it has no "#B" entry.
    void *box = obex_entry(r->owner, KIV_PSYM("#B"));
    return box ? box : r->owner;
}

void *m_api_getinfo(H *h, kiv_symbol *name, kiv_param_api_info *info)
{
    // *info is written on success alone; after a failure it holds what the caller put there.
    R *r = scripting_named(h, name);
    if (!r || !info)
        return kFail;
    info->owner = r->owner;
    info->longname = r->longname;
    info->shortname = r->shortname;
    info->type = r->type;
    info->minimum = r->mmin;
    info->maximum = r->mmax;
    return nullptr;
}

// ---- remotes, files, focus, the window ----

void *m_getremotecount(H *h, kiv_atom_long *count)
{
    if (!count)
        return kFail;
    Set *c = h->current.load();
    // The count -1 marks remotes never gathered. The set is loaded again after the swap, and a
    // count still at -1 is reported as 0.
    if (!c || c->remotecount == -1)
        gather_and_swap(h);
    c = h->current.load();
    *count = c ? std::max<kiv_int32>(c->remotecount, 0) : 0;
    return nullptr;
}

void *m_getremoteindex(H *h, kiv_symbol *path, kiv_atom_long *index)
{
    if (!index)
        return kFail;
    *index = -1;
    Set *c = h->current.load();
    // Nothing to search, an unresolved path and an object that is no remote all answer success
    // with *index at -1, so callers must test the index.
    if (!path || !h->owner || !c || !c->remotes)
        return nullptr;
    // box-id paths as the saved remotes carry them, else scripting names
    void *box = P::resolve_boxpath(h->owner, path);
    if (!box)
        box = jpatcher_resolvebox_boxpath(h->owner, path);
    if (!box)
        return nullptr;
    // The remotes are compared as objects, not boxes, so the box is exchanged for the object it
    // holds. A box without one is compared itself.
    void *o = jbox_get_object(box);
    if (!o)
        o = box;
    for (kiv_int32 k = 0; k < c->remotecount; k++)
        if (c->remotes[k] == o) {
            *index = k;
            break;
        }
    return nullptr;
}

void *m_resendremotes(H *h)
{
    Set *c = h->current.load();
    // A remote may have gone since the set was gathered, so each is tested before it is sent a
    // message.
    for (kiv_int32 k = 0; c && c->remotes && k < c->remotecount; k++)
        if (void *x = c->remotes[k]; x && !object_isnogood(x))
            object_method(x, psym(P::k_relink));
    return nullptr;
}

void *m_getfilerefcount(H *h, kiv_atom_long *count)
{
    if (!count)
        return kFail;
    Set *c = h->current.load();
    if (!c || c->filecount == -1)
        gather_and_swap(h);
    c = h->current.load();
    *count = c ? std::max<kiv_int32>(c->filecount, 0) : 0;
    return nullptr;
}

void *m_getfilerefname(H *h, kiv_atom_long i, const char **text)
{
    if (!text)
        return kFail;
    *text = "";
    Set *c = h->current.load();
    // An index outside the list fails, but an entry whose record is no longer live is a success
    // with the text "".
    if (!c || !c->filelist || i < 0 || i >= c->filecount)
        return kFail;
    auto *r = static_cast<R *>(linklist_getindex(c->filelist, kiv_int32(i)));
    if (r && objlive_class(r))
        *text = text_of(r->longname);
    return nullptr;
}

void *m_hasparameters(H *h)
{
    // Data types count here too, unlike in scripting(). A hub with one non-numeric parameter
    // answers 1 here and 0 to api_getparamcount.
    for (R *r : P::param_hub_params(h, true))
        if (r->bogus == 0)
            return answer(1);
    return answer(0);
}

void unfocus(H *h)
{
    R *f = h->focused;
    // The pointer is cleared before the attribute is set, so code reached from that setter already
    // finds no focused record. The record may have been freed since it took the focus, hence the
    // live test.
    h->focused = nullptr;
    if (f && objlive_class(f) && f->focus)
        object_attr_setlong(f, psym(P::k_parameter_focus), 0);
}

void *m_wantsfocus(H *h, R *r)
{
    // The old focus goes before r is checked, so a null r simply clears the focus, without a
    // message to the device.
    unfocus(h);
    if (!r || objlive_class(r) != P::param_object_class())
        return nullptr;
    object_attr_setlong(r, psym(P::k_parameter_focus), 1);
    h->focused = r;
    if (void *dev = h->plugdevice; dev && !object_isnogood(dev)) {
        // A record with index 4 sends the device its focus message with 4. One with index -1 has
        // no place the device could name, so the device is told it is selected itself.
        if (r->index != -1)
            object_method(dev, psym(P::k_focus), answer(r->index));
        else
            object_method(dev, psym(P::k_deviceselected), answer(0));
    }
    return nullptr;
}

void *m_unselectdevice(H *h)
{
    unfocus(h);
    return nullptr;
}

void *m_boxclicked(H *h, void *box)
{
    if (!box || object_isnogood(box))
        return nullptr;
    void *o = jbox_get_object(box);
    if (!o)
        o = box;
    const bool focusable = object_getmethod(o, KIV_PSYM("focusgained")) != nullptr;
    // An object that takes the focus and is a parameter ends the click here: its answer is
    // returned and this method leaves the hub's focus alone. Otherwise the click falls through and
    // clears the focus.
    if (focusable && (object_class(o)->c_flags & 0x10)) {
        void *v = object_method(o, KIV_PSYM("focusgained"));
        if (object_parameter_is_parameter(o))
            return v;
    }
    unfocus(h);
    // An object that takes no focus but holds a patcher under "#P" has that patcher's first view
    // selected.
    if (!focusable)
        if (void *p = obex_entry(o, KIV_PSYM("#P")))
            if (void *view = jpatcher_get_firstview(p))
                object_method(view, KIV_PSYM("select"));
    if (void *dev = h->plugdevice; dev && !object_isnogood(dev))
        return object_method(dev, psym(P::k_deviceselected));
    return nullptr;
}

// The unused arguments are there to fit the deferred call, which passes a symbol, a count and
// atoms.
void show_view(void *view, kiv_symbol *, short, kiv_atom *)
{
    object_method(view, KIV_PSYM("vis"));
}

void *m_show_window(H *h)
{
    if (void *w = h->paramswindow; w && !object_isnogood(w)) {
        void *view = object_method(w, KIV_PSYM("getpatcherview"));
        if (!view)
            return nullptr;
        // A view already visible is sent "vis", directly on the main thread and deferred from
        // another. A hidden one is made visible through its attribute.
        if (patcherview_get_visible(view)) {
            if (systhread_ismainthread())
                show_view(view, nullptr, 0, nullptr);
            else
                defer_low(view, reinterpret_cast<kiv_deferfn>(show_view), nullptr, 0, nullptr);
        } else {
            object_attr_setlong(view, KIV_PSYM("visible"), 1);
        }
        return nullptr;
    }
    // the parameters window is made by its own class once it exists
    if (void *w = params_hub_window_seam(h)) {
        h->paramswindow = w;
        object_attach_byptr_register(h, w, KIV_PSYM("nobox"));
    }
    return nullptr;
}

// ---- the box queries ----

R *box_record(void *b)
{
    if (!b)
        return nullptr;
    // The box's own entry comes first, and the object inside is asked only when the box has none.
    // The class test at the end guards the cast.
    void *r = obex_entry(b, psym(P::k_u_parameter));
    if (!r)
        if (void *o = jbox_get_object(b))
            r = obex_entry(o, psym(P::k_u_parameter));
    return r && objlive_class(r) == P::param_object_class() ? static_cast<R *>(r) : nullptr;
}

// A box without an object stands for itself, so the result is null just for a null b.
void *box_object(void *b)
{
    if (!b)
        return nullptr;
    void *o = jbox_get_object(b);
    return o ? o : b;
}

bool can_enable(void *o)
{
    return object_attr_get(o, psym(P::k_parameter_enable)) &&
           object_attr_getlong(o, psym(P::k_hh_parameter_hasminmaxhh)) != 0;
}

bool opted_out(void *o)
{
    // An entry that exists and is null means opted out; a missing entry does not. That is why
    // obex_entry(), which merges the two, cannot serve here.
    void *v = nullptr;
    return object_obex_lookup(o, psym(P::k_parameter_mappable), &v) == 0 && v == nullptr;
}

void *hub_of_patcher(void *p)
{
    // The patcher is asked for its hub only if it has the method, and the answer is checked to be
    // a hub before it is used.
    if (!p || object_isnogood(p) || !object_getmethod(p, psym(P::k_gethub)))
        return nullptr;
    void *h = object_method(p, psym(P::k_gethub));
    return P::is_hub(h) ? h : nullptr;
}

} // namespace

void kiv::params::param_hub_query_methods(kiv_class *c)
{
    // object_method() passes arguments untyped, so nothing checks them against these functions.
    // Changing a function's parameters means changing the callers by name too, such as the
    // param_api_ functions below.
    struct Method {
        const char *name;
        kiv_method fn;
    } own[] = {
        {"getparamcount", kmeth(m_getparamcount)},
        {"getparamname", kmeth(m_getparamname)},
        {"getparamshortname", kmeth(m_getparamshortname)},
        {"getparamtype", kmeth(m_getparamtype)},
        {"getparamvaluerange", kmeth(m_getparamvaluerange)},
        {"getparammodmode", kmeth(m_getparammodmode)},
        {"getparammodrange", kmeth(m_getparammodrange)},
        {"getparamdefault", kmeth(m_getparamdefault)},
        {"getparamcurrentvalue", kmeth(m_getparamcurrentvalue)},
        {"getparamvalue", kmeth(m_getparamvalue)},
        {"getparamvaluestring", kmeth(m_getparamvaluestring)},
        {"getstringparamvalue", kmeth(m_getstringparamvalue)},
        {"getparamenumnames", kmeth(m_getparamenumnames)},
        {"getparamenumicons", kmeth(m_getparamenumicons)},
        {"assignment_changed", kmeth(m_assignment_changed)},
        {"getnamedparameter", kmeth(m_getnamedparameter)},
        {"getparamvaluebyname", kmeth(m_getparamvaluebyname)},
        {"setparamvaluebyname", kmeth(m_setparamvaluebyname)},
        {"getparaminfobyname", kmeth(m_getparaminfobyname)},
        {"api_getparamcount", kmeth(m_api_getparamcount)},
        {"api_getparamnames", kmeth(m_api_getparamnames)},
        {"api_verify_paramname", kmeth(m_api_verify_paramname)},
        {"api_box_fromparamname", kmeth(m_api_box_fromparamname)},
        {"api_getinfo", kmeth(m_api_getinfo)},
        {"getremotecount", kmeth(m_getremotecount)},
        {"getremoteindex", kmeth(m_getremoteindex)},
        {"resendremotes", kmeth(m_resendremotes)},
        {"getfilerefcount", kmeth(m_getfilerefcount)},
        {"getfilerefname", kmeth(m_getfilerefname)},
        {"hasparameters", kmeth(m_hasparameters)},
        {"wantsfocus", kmeth(m_wantsfocus)},
        {"unselectdevice", kmeth(m_unselectdevice)},
        {"boxclicked", kmeth(m_boxclicked)},
        {"show_window", kmeth(m_show_window)},
    };
    for (const Method &m : own)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

// ---- exported ----

extern "C" KIV_EXPORT void param_object_queuehostupdate(void *r)
{
    // A pointer that is not a live record is ignored.
    if (r && objlive_class(r) == P::param_object_class())
        P::params_queue_host_update(static_cast<R *>(r));
}

// The shared test behind the box queries below: a box counts when its record is numeric and not
// bogus. p need only be non-null; the box is not checked to lie in it.
extern "C" KIV_EXPORT void *param_getboxparameter(void *p, void *b)
{
    if (!p || !b)
        return nullptr;
    R *r = box_record(b);
    return r && P::is_numeric(r->type) && r->bogus == 0 ? r : nullptr;
}

extern "C" KIV_EXPORT char param_hasboxparameter(void *p, void *b)
{
    return param_getboxparameter(p, b) ? 1 : 0;
}

// The answers are 0 for no parameter, 1 for a parameter whose enable attribute is marked
// invisible, 2 for an object that could be made one, and 3 for an ordinary parameter.
extern "C" KIV_EXPORT kiv_int32 param_getboxstatus(void *p, void *b)
{
    void *o = box_object(b);
    if (!o)
        return 0;
    if (param_getboxparameter(p, b)) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        long invisible = 0;
        // "invisible" is read as an attribute of the parameter_enable attribute itself. If it
        // cannot be read it counts as 0, which gives status 3.
        if (object_attr_attr_getvalueof(o, psym(P::k_parameter_enable), KIV_PSYM("invisible"), &ac, &av) == 0 &&
            ac > 0 && av)
            invisible = long(atom_getlong(av));
        // The atoms are released whether or not the read succeeded.
        if (av)
            sysmem_freeptr(av);
        return invisible ? 1 : 3;
    }
    return can_enable(o) ? 2 : 0;
}

extern "C" KIV_EXPORT char param_isparameterbox(void *p, void *b, char allow)
{
    void *o = box_object(b);
    // Opting out comes first, so it hides even a box that already has a parameter.
    if (!o || opted_out(o))
        return 0;
    if (param_getboxparameter(p, b))
        return 1;
    if (!allow)
        return 0;
    // With allow set, an object also counts while its parameter_enable is still 0, provided it
    // could be enabled.
    return can_enable(o) && object_attr_getlong(o, psym(P::k_parameter_enable)) == 0 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_symbol *param_getlongname(void *p, void *b)
{
    auto *r = static_cast<R *>(param_getboxparameter(p, b));
    if (!r)
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_symbol *s = nullptr;
    // The name is read through the attribute rather than the field. A value that is not a symbol
    // gives null.
    if (object_attr_getvalueof(r, psym(P::k_parameter_longname), &ac, &av) == 0 && ac > 0 && av &&
        atom_gettype(av) == KIV_A_SYM)
        s = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    return s;
}

extern "C" KIV_EXPORT kiv_err param_api_getinfo(void *p, kiv_symbol *name, kiv_param_api_info *info)
{
    void *h = hub_of_patcher(p);
    if (!h || !info)
        return -1;
    // The hub's pointer answer is cast back, so null becomes 0 and kFail becomes -1.
    return kiv_err(reinterpret_cast<kiv_atom_long>(object_method(h, KIV_PSYM("api_getinfo"), name, info)));
}

extern "C" KIV_EXPORT void *param_api_box_fromparamname(void *p, kiv_symbol *name)
{
    void *h = hub_of_patcher(p);
    return h ? object_method(h, KIV_PSYM("api_box_fromparamname"), name) : nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long param_api_verify_paramname(void *p, kiv_symbol *name)
{
    void *h = hub_of_patcher(p);
    return h ? reinterpret_cast<kiv_atom_long>(object_method(h, KIV_PSYM("api_verify_paramname"), name)) : 0;
}

extern "C" KIV_EXPORT kiv_err param_api_getvalue(void *p, kiv_symbol *name, kiv_atom_long *count, kiv_atom **atoms,
                                                 char normalised)
{
    kiv_param_api_info info{};
    if (!count || !atoms || !hub_of_patcher(p) || param_api_getinfo(p, name, &info) != 0 || !info.owner)
        return -1;
    // Both stay 0 when the owner has no record or no "valueof" attribute, and the call then
    // succeeds with 0.
    double value = 0, norm = 0;
    void *owner = info.owner;
    R *r = P::record_of(owner);
    if (r && object_attr_get(owner, psym(P::k_valueof))) {
        const P::ChangeState cs = P::change_state(r);
        if (cs.source == 2)
            return -1; // the hub is pushing a value into the owner
        // A source below 0 means no change of this record is under way on this thread, and the
        // read then queues a host update.
        if (cs.source < 0)
            P::params_queue_host_update(r);
        // The owner is asked inside a change context of r, with source 0 or the one already
        // current. It closes at the end of this block.
        P::ChangeContext cc(r, cs.source < 0 ? 0 : cs.source, true);
        // The flag is cleared before and after the read, so whatever the owner's "valueof" sets in
        // it does not outlast the query.
        r->changeflag = 0;
        value = P::valueof_number(owner, r, nullptr);
        if (P::is_numeric(r->type))
            norm = P::normalise(P::range_of(r), value);
        r->changeflag = 0;
    }
    char alloc = 0;
    // The atoms are allocated after the value is known, so the earlier failures leave *count and
    // *atoms as the caller had them.
    if (atom_alloc(count, atoms, &alloc) != 0 || !*atoms)
        return -1;
    atom_setfloat(*atoms, normalised ? norm : value);
    return 0;
}

extern "C" KIV_EXPORT kiv_err param_api_getnormalized(void *p, kiv_symbol *name, kiv_atom_long *count,
                                                      kiv_atom **atoms)
{
    return param_api_getvalue(p, name, count, atoms, 1);
}

extern "C" KIV_EXPORT kiv_err param_api_getactual(void *p, kiv_symbol *name, kiv_atom_long *count, kiv_atom **atoms)
{
    return param_api_getvalue(p, name, count, atoms, 0);
}

extern "C" KIV_EXPORT kiv_err param_api_setvalue(void *p, kiv_symbol *name, kiv_atom_long count, kiv_atom *atoms)
{
    kiv_param_api_info info{};
    if (!hub_of_patcher(p) || param_api_getinfo(p, name, &info) != 0 || !info.owner || count < 1 || !atoms)
        return -1;
    // Just the first atom is used; further ones are ignored.
    double v = atom_getfloat(atoms);
    // The result of the set is not passed on, so 0 means the value was handed to the owner. The
    // hub's setparamvaluebyname returns that result instead.
    object_parameter_value_set(info.owner, 1, nullptr, &v, 0);
    return 0;
}
