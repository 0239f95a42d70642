// Registration of a parameter record with its hub (unique long names,
// taking over the record of a replaced owner), and the automation output:
// ramps, modulation, the speed limit and deferral to the main thread.
#include "params/param_hub.h"
#include "params/param_map.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "params/param_symbols.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

using kiv::params::psym;
namespace P = kiv::params;

namespace {

using R = kiv_param_object;
using H = kiv_param_hub;

kiv_symbol *empty()
{
    return KIV_PSYM("");
}

bool blank(kiv_symbol *s)
{
    return !s || !s->name[0];
}

void *obex_entry(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

// A name atom: a symbol, or a string object's text; else the empty symbol.
kiv_symbol *name_of(const kiv_atom *a)
{
    if (!a)
        return empty();
    if (atom_gettype(a) == KIV_A_SYM)
        return atom_getsym(a);
    if (atom_gettype(a) == KIV_A_OBJ)
        if (void *o = atom_getobj(a); o && !object_isnogood(o) && object_classname(o) == KIV_PSYM("string"))
            if (auto *text = static_cast<const char *>(object_method(o, KIV_PSYM("getptr"))))
                return gensym(text);
    return empty();
}

// name_lookup, with the heard keys asked inline.
inline bool lookup_name(const P::HeardNames *heard, kiv_hashtab *names, kiv_symbol *name, void **held)
{
    if (heard && names) {
        const auto *e = heard->find(name);
        *held = e ? e->first : nullptr;
        return e != nullptr;
    }
    return P::name_lookup(heard, names, name, held);
}

// What the hub keeps for a box path: long name, short name, order, value.
struct Cached {
    bool found = false;
    kiv_atom_long count = 0;
    kiv_symbol *longname = nullptr, *shortname = nullptr;
    kiv_atom_long order = -1;
    kiv_atomarray *value = nullptr;
};

Cached cached_of(void *hub, bool ours, R *r)
{
    Cached c;
    // a hub of ours with no saved values and no placeholder that kept a box
    // path has nothing cached for any path
    if (hub && ours && !P::any_saved_boxpath()) {
        auto *saved = static_cast<kiv_dictionary *>(static_cast<H *>(hub)->savedparams);
        if (!saved || dictionary_getentrycount(saved) == 0)
            return c;
    }
    void *box = r->owner ? obex_entry(r->owner, KIV_PSYM("#B")) : nullptr;
    kiv_symbol *path = box ? jbox_get_boxpath(box) : nullptr;
    if (!hub || blank(path))
        return c;
    kiv_atomarray *arr = nullptr;
    object_method(hub, KIV_PSYM("getcachedvalsforboxpath"), path, &arr);
    if (!arr || object_isnogood(arr))
        return c;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(arr, &n, &av);
    c.found = true;
    c.count = n;
    c.longname = n >= 1 ? name_of(av) : empty();
    c.shortname = n >= 2 ? name_of(av + 1) : empty();
    c.order = n >= 3 && atom_gettype(av + 2) == KIV_A_LONG ? atom_getlong(av + 2) : -1;
    if (n >= 4 && atom_gettype(av + 3) == KIV_A_OBJ) {
        auto *v = static_cast<kiv_atomarray *>(atom_getobj(av + 3));
        if (v && !object_isnogood(v) && object_classname(v) == KIV_PSYM("atomarray")) {
            c.value = v;
            atom_setobj(av + 3, nullptr); // kept past the array's free
        }
    }
    freeobject(arr);
    return c;
}

// The entries of r in the name and reverse tables under its old name.
void drop_entries(kiv_hashtab *names, kiv_hashtab *rev, R *r)
{
    // (a record whose reverse key was never made was never entered under it)
    if (!rev || !r->revkey.load(std::memory_order_acquire))
        return;
    kiv_symbol *old = nullptr;
    if (hashtab_lookupsym(rev, P::reverse_key(r), &old) != 0)
        return;
    void *held = nullptr;
    if (names && old && hashtab_lookup(names, old, &held) == 0 && held == r)
        hashtab_delete(names, old); // the table's reference
    hashtab_chuckkey(rev, P::reverse_key(r));
}

bool in_reverse(kiv_hashtab *rev, R *r, kiv_symbol **name = nullptr)
{
    kiv_symbol *s = nullptr;
    // (nor is one whose reverse key was never made)
    const bool in =
        rev && r->revkey.load(std::memory_order_acquire) && hashtab_lookupsym(rev, P::reverse_key(r), &s) == 0;
    if (name)
        *name = s;
    return in;
}

kiv_atom *clone_list(const kiv_atom *av, kiv_int32 n)
{
    if (!av || n <= 0)
        return nullptr;
    auto *out = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(n)));
    if (out)
        std::memcpy(out, av, sizeof(kiv_atom) * size_t(n));
    return out;
}

void set_items(kiv_atom **items, kiv_int32 *count, const kiv_atom *av, kiv_int32 n)
{
    kiv_atom *fresh = clone_list(av, n);
    if (*items)
        sysmem_freeptr(*items);
    *items = fresh;
    *count = fresh ? n : 0;
}

// Copies the settings of the placeholder d into r: the first group always,
// the rest only when all is set and d was not inside an abstraction.
void copy_settings(R *r, R *d, bool all)
{
    r->order = d->order;
    P::set_record_longname(r, d->longname);
    r->shortname = d->shortname;
    r->index = d->index;
    r->automation_state = d->automation_state;
    r->dirty = d->dirty;
    r->assignment_text_midi = d->assignment_text_midi;
    r->assignment_text_key = d->assignment_text_key;
    r->assignment_text_macro = d->assignment_text_macro;
    r->learning_mode = d->learning_mode;
    r->mapping_index = d->mapping_index;
    r->fileref_path = d->fileref_path;
    r->fileref_displaypath = d->fileref_displaypath;
    r->fileref_displayname = d->fileref_displayname;
    if (!all || d->inabstraction)
        return;
    r->type = d->type;
    r->type_enable = d->type_enable;
    r->mmin = d->mmin;
    r->mmax = d->mmax;
    set_items(&r->enumitems, &r->enumcount, d->enumitems, d->enumcount);
    set_items(&r->enumicons, &r->enumiconcount, d->enumicons, d->enumiconcount);
    r->lmin = d->lmin;
    r->lmax = d->lmax;
    r->modmode = d->modmode;
    r->modmin = d->modmin;
    r->modmax = d->modmax;
    r->initial_enable = d->initial_enable;
    if (d->initial) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(d->initial, &n, &av);
        kiv_atomarray *copy = atomarray_new(n, av);
        if (r->initial)
            freeobject(r->initial);
        r->initial = copy;
    }
    r->unitstyle = d->unitstyle;
    r->exponent = d->exponent;
    r->steps = d->steps;
    r->speedlim = d->speedlim;
    r->defer = d->defer;
    r->units = d->units;
    r->info = d->info;
    r->annotation_name = d->annotation_name;
    r->invisible = d->invisible;
    kiv_atom *av = nullptr;
    const kiv_atom_long n = P::copy_stored(d, &av);
    P::keep_stored(r, n, av);
    if (av)
        sysmem_freeptr(av);
}

bool in_abstraction(void *p, void *holder)
{
    for (void *q = p; q && q != holder; q = jpatcher_get_parentpatcher(q))
        if (!blank(object_attr_getsym(q, KIV_PSYM("filepath"))))
            return true;
    return false;
}

// The automation state the host device keeps for r.
void refresh_state(R *r)
{
    if (!r->owner || r->index < 0)
        return;
    void *ctx = P::plug_context(r);
    if (!ctx)
        return;
    kiv_atom a, out;
    atom_setlong(&a, r->index);
    atom_setlong(&out, 0);
    kiv_symbol *msg = psym(P::k_getparameterstate);
    if (object_isnogood(ctx)) {
        error("method %s called on invalid object", msg->name);
        return;
    }
    if (object_method_typed(ctx, msg ? msg : KIV_PSYM("list"), 1, &a, &out) == 0 &&
        atom_gettype(&out) == KIV_A_LONG)
        r->automation_state = kiv_int32(atom_getlong(&out));
    else
        r->automation_state = 0;
}

// (known: heard is what heard_names(hub, names) answers now)
// (absent: heard lacks n)
void store_entries(H *hub, kiv_hashtab *names, kiv_hashtab *rev, R *r, kiv_symbol *n, bool known,
                   const P::HeardNames *heard, bool absent)
{
    if (names) {
        object_retain(r); // the table's reference
        if ((known ? P::name_store_heard(hub, names, n, r, heard, absent) : P::name_store(hub, names, n, r)) != 0)
            object_release(r);
    }
    if (rev)
        hashtab_storeflags(rev, P::reverse_key(r), n, KIV_HT_NOTOBJ);
}

// Takes the name n and placeholder d out of the tables; d's table
// reference passes to the caller.
void take_out(kiv_hashtab *names, kiv_hashtab *rev, kiv_symbol *n, R *d)
{
    if (names)
        hashtab_chuckkey(names, n);
    if (rev)
        hashtab_chuckkey(rev, P::reverse_key(d));
    d->hubname = empty();
}

// Whether p has no notify method. The stage keeps the answer for one
// object while its serial stands: a method once looked up stays its own.
bool deaf(void *p, P::StageLookups *stage)
{
    if (stage && p == stage->deaf && objlive_serial(p) == stage->deafserial)
        return true;
    if (object_getnotifyfn(p))
        return false;
    if (stage) {
        stage->deaf = p;
        stage->deafserial = objlive_serial(p);
    }
    return true;
}

// Whether r's notices would reach no one who acts on them: r's clients are
// its owner, with no notify method, and its hub, whose own clients (told of
// a record's changed attribute) are at most its holder, with none either.
bool notices_unheard(R *r, H *hub, P::StageLookups *stage)
{
    if (!hub || !P::is_hub(hub) || (r->owner && object_getnotifyfn(r->owner)))
        return false;
    // (its holder alone, the hub's usual client, asked first)
    void *const ears[] = {hub->owner};
    if (!(ears[0] && deaf(ears[0], stage) && object_notify_reaches_only(hub, ears, 1)) &&
        !object_notify_reaches_nobody(hub))
        return false;
    // (the record's own notices go on to its owner's notify method alone)
    void *const known[] = {hub, r, r->owner};
    return object_notify_reaches_only(r, known, r->owner && r->owner != hub ? 3 : 2);
}

// object_attr_touch of r's attribute, its notice left out when unheard.
void touch(R *r, kiv_symbol *name, bool unheard)
{
    if (unheard)
        attr_mark_dirty(object_attr_get(r, name));
    else
        object_attr_touch(r, name);
}

// ---- output ----

void output(R *r, double t, bool held = false)
{
    r->lastoutput = t;
    const double v = P::modulated(r->modmode, r->automation_value, r->modulation_value, r->lmin, r->lmax);
    r->outputdepth.fetch_add(1);
    if (r->owner && r->initialized) {
        P::push(r, v, held);
        P::report(r);
    }
    r->outputdepth.fetch_sub(1);
    r->outputpending = 0;
}

void output_now(R *r, void *arg)
{
    double t = 0;
    kiv_scheduler *s = systhread_isaudiothread() ? scheduler_get() : scheduler_fromobject(r);
    scheduler_gettime(s, &t);
    if (arg) {
        P::ChangeContext c(r, 0, true);
        output(r, t);
    } else {
        output(r, t);
    }
}

void defer_output(R *r, void *arg)
{
    if (!r->deferqelem)
        r->deferqelem = static_cast<kiv_qelem *>(dataqelem_new(r, reinterpret_cast<kiv_dataqfn>(output_now)));
    if (r->deferqelem)
        dataqelem_set(r->deferqelem, arg);
}

void output_tick(R *r, void *arg)
{
    if (r->defer)
        defer_output(r, arg);
    else
        output_now(r, arg);
}

// The output clock, made on its first use (once, also when two threads ask).
kiv_clock *output_clock(R *r)
{
    std::atomic_ref<kiv_clock *> clock(r->outputclock);
    if (kiv_clock *c = clock.load(std::memory_order_acquire); c || !r->clockowed)
        return c;
    auto *made = static_cast<kiv_clock *>(
        dataclock_new(r, reinterpret_cast<kiv_datafn>(output_tick), static_cast<kiv_scheduler *>(r->clocksched)));
    kiv_clock *none = nullptr;
    if (made && !clock.compare_exchange_strong(none, made)) {
        freeobject(made);
        return none;
    }
    return made;
}

// A ramp that a host set with a bad time is a jump.
void sane_ramp(double &rate, double &left)
{
    if (!std::isfinite(rate) || !std::isfinite(left) || left < 0) {
        rate = 0;
        left = 0;
    }
}

// Advances one ramp to t; true when it moved.
bool advance(double &value, double &rate, double &time, double &left, double t)
{
    sane_ramp(rate, left);
    if (rate == 0)
        return false;
    double d = t - time;
    d = left > 0 ? std::min(d, left) : 0;
    if (!std::isfinite(d) || d < 0)
        d = 0;
    value += d == 0 ? rate : rate * d;
    time = t;
    left -= d;
    if (left <= 0)
        rate = 0;
    return true;
}

} // namespace

double kiv::params::speedlim_ms(double s)
{
    if (std::isnan(s))
        return 1.0;
    return std::clamp(s, 0.0, 1e6);
}

double kiv::params::modulated(int mode, double v, double m, double lo, double hi)
{
    auto within = [&](double x) {
        if (!(x > lo))
            return lo;
        if (!(x < hi))
            return hi;
        return x;
    };
    switch (mode) {
    case 1:
        return (0.5 - m / 2) * lo + (0.5 + m / 2) * v;
    case 2:
        return within(v + m * ((lo + hi) / 2 >= v ? v - lo : hi - v));
    case 3:
        return within(v + m * (hi - lo) / 2);
    case 4:
        return within(v + m);
    default:
        return v;
    }
}

std::string kiv::params::name_base(const char *name)
{
    std::string s(name ? name : "");
    if (s.size() > 255)
        s.resize(255);
    if (const size_t b = s.find('['); b != std::string::npos)
        s.resize(b);
    return s;
}

kiv_symbol *kiv::params::indexed_name(const char *base, long k)
{
    std::string s(base ? base : "");
    s += '[';
    s += std::to_string(k);
    s += ']';
    return gensym(s.c_str());
}

namespace {

// this thread's cache, on the heap: the library's static thread-local block
// is small (it must leave room for a library loaded with dlopen)
struct CacheOwner {
    kiv::params::Candidates::Cache *cache = nullptr;
    ~CacheOwner();
};

constinit __attribute__((tls_model("initial-exec"))) thread_local kiv::params::Candidates::Cache *t_cache = nullptr;

} // namespace

CacheOwner::~CacheOwner()
{
    t_cache = nullptr;
    delete cache;
    cache = nullptr;
}

namespace {

kiv::params::Candidates::Cache *this_cache()
{
    if (kiv::params::Candidates::Cache *c = t_cache)
        return c;
    thread_local CacheOwner owner;
    if (!owner.cache)
        owner.cache = new kiv::params::Candidates::Cache;
    t_cache = owner.cache;
    return owner.cache;
}

} // namespace

kiv::params::Candidates::Candidates(const std::string &base) : base_(base), key_(nullptr), cache_(this_cache())
{
    begin(base);
}

kiv::params::Candidates::Candidates(kiv_symbol *name) : key_(nullptr), cache_(this_cache())
{
    // (the name asked last has the same base)
    if (name && name == cache_->lastname && cache_->lastbase) {
        name_ = name; // (base_ is read when a candidate is made)
        key_ = cache_->lastbase;
        return;
    }
    base_ = name_base(name ? name->name : nullptr);
    begin(base_);
    cache_->lastname = name;
}

void kiv::params::Candidates::begin(const std::string &base)
{
    // (the base asked last is its symbol again: no lookup)
    kiv_symbol *last = cache_->lastbase;
    key_ = last && base == last->name ? last : gensym(base.c_str());
    if (cache_->lastbase != key_) {
        cache_->lastbase = key_;
        cache_->bykey.clear();
        cache_->lastname = nullptr;
    }
}

kiv_symbol *kiv::params::Candidates::made(long k)
{
    if (name_) {
        base_ = name_base(name_->name);
        name_ = nullptr;
    }
    Cache &c = *cache_;
    if (auto it = c.made.find({key_, k}); it != c.made.end()) {
        c.keep(key_, k, it->second);
        return it->second;
    }
    char text[32];
    std::string s;
    s.reserve(base_.size() + 24);
    s += base_;
    s += '[';
    auto [end, ec] = std::to_chars(text, text + sizeof text, k);
    s.append(text, ec == std::errc() ? end : text);
    s += ']';
    kiv_symbol *sym = gensym(s.c_str());
    if (c.made.size() >= 65536)
        c.made.clear();
    c.made.emplace(std::pair{key_, k}, sym);
    c.keep(key_, k, sym);
    return sym;
}

void kiv::params::param_output_step(kiv_param_object *r, double t, bool force)
{
    if (!r || !r->initialized || r->outputdepth.load() != 0)
        return;
    double dt = t - r->lastoutput;
    if (dt == 0 && !force)
        return;
    if (std::trunc(dt) < 0) {
        r->lastoutput = 0;
        dt = t;
    }
    if (kiv_clock *c = std::atomic_ref<kiv_clock *>(r->outputclock).load(std::memory_order_acquire))
        dataclock_unset(c);
    bool moved = advance(r->automation_value, r->automationrate, r->automationtime, r->automationleft, t);
    if (moved)
        r->outputpending = 1;
    const bool modramp =
        advance(r->modulation_value, r->modulationrate, r->modulationtime, r->modulationleft, t);
    if (!modramp && !moved && !force && !r->outputpending)
        return;
    if (change_state(r).notify) {
        const double lim = speedlim_ms(r->speedlim);
        if (kiv_clock *c = lim > dt ? output_clock(r) : nullptr) {
            dataclock_set(c, lim - dt, reinterpret_cast<void *>(1));
            return;
        }
        if (!systhread_ismainthread() && r->defer) {
            defer_output(r, reinterpret_cast<void *>(1));
            return;
        }
    }
    output(r, t);
}

void kiv::params::param_output(kiv_param_object *r, double t, bool held)
{
    if (r && r->initialized && r->outputdepth.load() == 0)
        output(r, t, held);
}

namespace {

constinit __attribute__((tls_model("initial-exec"))) thread_local kiv::params::StageLookups *t_stage = nullptr;

} // namespace

std::atomic<uint64_t> kiv::params::g_oldname_changes{0};

namespace {

// What the stage under way knows of p, when it still holds.
const kiv::params::StageLookups *stage_known(void *p)
{
    const kiv::params::StageLookups *st = t_stage;
    if (!st || !p || st->patcher != p || objlive_serial(p) != st->serial)
        return nullptr;
    H *hub = st->hub;
    // (the same live object as when it was found a hub: one still)
    const bool ours = st->hubserial ? objlive_serial(hub) == st->hubserial : P::is_hub(hub);
    return ours && hub->owner == st->holder && hub->heard == st->names ? st : nullptr;
}

} // namespace

kiv::params::StageLookups::StageLookups() : outer_(t_stage)
{
    t_stage = this;
}

kiv::params::StageLookups::~StageLookups()
{
    t_stage = outer_;
}

void kiv::params::param_register(kiv_param_object *r)
{
    if (!r || !r->owner)
        return;
    void *p = obex_entry(r->owner, KIV_PSYM("#P"));
    const StageLookups *known = stage_known(p);
    void *holder = known ? known->holder : p ? jpatcher_get_hubholder(p) : nullptr;
    if (!holder || (r->bogus != 0 && !r->initialized))
        return;
    if (holder == r->hubholder && r->initialized)
        return;
    if (holder != r->hubholder) {
        P::holder_join(r, holder);
        r->hubholder = holder;
        r->plugnone = 0; // another holder may hold a device
    }
    auto *hub = known ? known->hub : static_cast<H *>(params_hub_ensure(holder, true));
    if (!hub)
        cpost("missing phub in loadfn\n");
    // (the stage's hub was found ours)
    const bool ours = known || P::is_hub(hub);
    if (r->outputclock) {
        freeobject(r->outputclock);
        r->outputclock = nullptr;
    }
    // the new output clock is made when an output first waits
    // (a hub of ours answers "getscheduler" from its fields)
    r->clocksched = !hub ? nullptr
                    : ours ? (hub->owner ? hub->scheduler : nullptr)
                                     : object_method(hub, KIV_PSYM("getscheduler"));
    r->clockowed = 1;
    r->hubname = known ? known->hubname : registry_symbol(holder);
    kiv_hashtab *names = known ? known->names : name_table(holder);
    if (!names)
        cpost("missing htab in loadfn\n");
    StageLookups *stage = known ? t_stage : nullptr;
    if (StageLookups *st = t_stage; st && !known && p && hub && names) {
        st->patcher = p;
        st->serial = object_serial(p);
        st->holder = holder;
        st->hub = hub;
        st->hubserial = ours ? objlive_serial(hub) : 0;
        st->names = names;
        st->map = nullptr;
        st->hubname = r->hubname;
        st->rev = nullptr;
        stage = st;
    }
    kiv_hashtab *rev = nullptr;
    if (stage && stage->rev && reinterpret_cast<kiv_hashtab *>(r->hubname->thing) == stage->rev &&
        objlive_serial(stage->rev) == stage->revserial) {
        rev = stage->rev;
    } else {
        rev = reverse_table(r->hubname);
        if (stage && rev) {
            stage->rev = rev;
            stage->revserial = objlive_serial(rev);
        }
    }
    if (!rev)
        cpost("missing rtab in loadfn\n");
    r->hub = hub;
    r->hubknown = hub != nullptr;

    Cached cached = cached_of(hub, ours, r);
    bool longchanged = false, shortchanged = false;
    kiv_symbol *n = cached.found ? cached.longname : r->longname;
    if (blank(r->longname) && blank(n)) {
        void *box = obex_entry(r->owner, KIV_PSYM("#B"));
        kiv_symbol *script = box ? object_attr_getsym(box, KIV_PSYM("varname")) : nullptr;
        n = !blank(script) ? script : jpatcher_uniqueboxname(p, object_classname(r->owner));
        if (blank(n))
            n = object_classname(r->owner);
        P::set_record_longname(r, n);
        longchanged = true;
    }

    R *taken = nullptr; // the placeholder taken over
    bool free_name = false;
    bool calm = true; // no table changed since heard was found
    void *held = nullptr;
    // (a hub of ours found the same before any code ran)
    const HeardNames *heard = !ours || longchanged ? heard_names(hub, names)
                              : names && hub->heard == names ? hub->entries
                                                             : nullptr;
    bool absent = false; // heard lacks n
    const bool found = lookup_name(heard, names, n, &held);
    if (found && held) {
        auto *d = static_cast<R *>(held);
        if (d == r) {
            r->initialized = 1;
            if (cached.value)
                freeobject(cached.value);
            return;
        }
        if (d->bogus >= 2) {
            calm = false;
            drop_entries(names, rev, r);
            // a replace keeps the name and the index, not the range
            copy_settings(r, d, d->bogus == 2);
            r->bogus = 0;
            take_out(names, rev, n, d);
            taken = d;
        } else {
            Candidates cands(n);
            const long count = heard ? long(heard->size()) : long(name_count(hub, names));
            long lo = 1, hi = std::max<long>(count + 1, 2);
            for (int guard = 0; guard < 100000; guard++) {
                // (the midpoint rounded up: 1 <= lo <= hi here)
                const long k = (lo + hi + 1) / 2;
                kiv_symbol *cand = cands.at(k);
                void *h2 = nullptr;
                const bool met = lookup_name(heard, names, cand, &h2);
                if (met && h2) {
                    auto *e = static_cast<R *>(h2);
                    if (e == r) {
                        if (r->longname != cand) {
                            P::set_record_longname(r, cand);
                            object_attr_touch(r, psym(P::k_parameter_longname));
                        }
                        r->initialized = 1;
                        if (cached.value)
                            freeobject(cached.value);
                        return;
                    }
                    if (e->bogus >= 2) {
                        calm = false;
                        take_out(names, rev, cand, e);
                        taken = e;
                        n = cand;
                        break;
                    }
                    lo = k + 1;
                    if (hi <= lo)
                        hi = lo + 1;
                } else {
                    hi = k - 1;
                    if (hi < lo) {
                        n = cand;
                        free_name = true;
                        absent = !met;
                        break;
                    }
                }
            }
        }
    } else {
        free_name = true;
        absent = !found;
    }

    // enter r under n
    if (free_name && in_reverse(rev, r)) {
        calm = false;
        drop_entries(names, rev, r);
    }
    // (r's "old_longname" as read here, while the count of its changes stands)
    kiv_symbol *oldread = nullptr;
    uint64_t oldmark = 0;
    bool oldknown = false;
    if (n != r->longname) {
        oldmark = oldname_changes();
        auto *old = static_cast<kiv_symbol *>(obex_entry(r, psym(P::k_old_longname)));
        if (!blank(old)) {
            oldread = old;
            oldknown = true;
            void *h3 = nullptr;
            if (lookup_name(heard, names, old, &h3) && h3 == r) {
                calm = false;
                hashtab_delete(names, old);
                if (rev)
                    hashtab_chuckkey(rev, reverse_key(r));
            }
        } else {
            object_obex_storeflags(r, psym(P::k_old_longname), r->longname ? r->longname : empty(), 2);
            oldname_changed();
        }
        P::set_record_longname(r, n);
        longchanged = true;
    }
    if (cached.found && cached.count >= 2 && cached.shortname != r->shortname) {
        r->shortname = cached.shortname;
        shortchanged = true;
    }
    if (blank(r->shortname)) {
        r->shortname = n;
        shortchanged = true;
    }
    if (cached.found && cached.order >= 0)
        r->order = kiv_int32(std::min<kiv_atom_long>(cached.order, 0x7fffffff));
    r->inabstraction = in_abstraction(p, holder);
    store_entries(hub, names, rev, r, n, calm && (!hub || ours), heard, absent && calm);
    if (taken && hub) {
        object_method(hub, KIV_PSYM("substitute_curdata"), taken, r);
        param_hub_substitute(hub, taken, r);
    }
    // the top-level patcher's mappings follow their parameters from here on
    if (systhread_ismainthread()) {
        // (the stage's registrations of one patcher share its model)
        kiv_parameter_map *m = nullptr;
        if (stage && stage->map && objlive_serial(stage->map) == stage->mapserial) {
            m = stage->map;
        } else {
            m = param_map_of(p);
            if (stage && m) {
                stage->map = m;
                stage->mapserial = objlive_serial(m);
            }
        }
        param_map_registered_in(m, r);
    }

    r->initialized = 1;
    if (is_numeric(r->type))
        r->liveval = liveval_of(range_of(r), r->liveval);
    if (r->initial && r->initial_enable && !object_parameter_is_in_kivtilde(r->owner)) {
        bool apply = true;
        if (object_parameter_is_in_Live(r->owner))
            apply = !object_parameter_is_automated(r->owner) &&
                    ((hub && object_method(hub, KIV_PSYM("has_gathered"))) || r->invisible == kHidden);
        if (apply) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(r->initial, &ac, &av);
            ChangeContext c(r, 0, true);
            object_attr_setvalueof(r, psym(P::k_parameter_maxval), ac, av);
        }
    }
    if (cached.value) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(cached.value, &ac, &av);
        object_attr_setvalueof(r, psym(P::k_parameter_maxval), ac, av);
        freeobject(cached.value);
    }
    if (taken)
        param_hub_retire(hub, taken);
    refresh_state(r);
    // a name set by its setter arrives here already in place: the old one
    // it kept still makes this a rename
    auto *was = oldknown && oldname_changes() == oldmark
                    ? oldread
                    : static_cast<kiv_symbol *>(obex_entry(r, psym(P::k_old_longname)));
    const bool renamed = longchanged || (!blank(was) && was != r->longname);
    // notices nobody would act on are not sent (the dirty marks stay)
    const bool unheard = (renamed || shortchanged) && notices_unheard(r, hub, stage);
    if (renamed) {
        kiv_symbol *old = was;
        if (longchanged) {
            touch(r, psym(P::k_parameter_longname), unheard);
            if (!unheard)
                old = static_cast<kiv_symbol *>(obex_entry(r, psym(P::k_old_longname))); // its clients ran
        }
        if (!blank(old)) {
            object_obex_chuck(r, psym(P::k_old_longname));
            oldname_changed();
            if (!unheard)
                object_notify(r, KIV_PSYM("rename"), old);
        }
    }
    if (shortchanged)
        touch(r, psym(P::k_parameter_shortname), unheard);
}
