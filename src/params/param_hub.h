// The parameter hub of a hub holder patcher: its two parameter sets, the
// automation buffers, and what registration and the tests reach of it.
#pragma once

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_qelem.h>

#include "params/param_record.h"
#include "containers/ptr_map.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct kiv_parameter_map;

// A set's records in order: a vector with room kept before its first
// record, so a record put in front moves none of the others (a load puts
// each new record of equal order in front).
namespace kiv::params {
class RecordList {
public:
    using value_type = kiv_param_object *;
    using iterator = kiv_param_object **;
    using const_iterator = kiv_param_object *const *;

    RecordList() = default;
    RecordList(const RecordList &o) : buf_(o.begin(), o.end()) {}
    RecordList &operator=(const RecordList &o)
    {
        if (this != &o) {
            std::vector<value_type> b(o.begin(), o.end());
            buf_.swap(b);
            head_ = 0;
        }
        return *this;
    }
    RecordList(RecordList &&o) noexcept : buf_(std::move(o.buf_)), head_(o.head_) { o.clear(); }
    RecordList &operator=(RecordList &&o) noexcept
    {
        buf_.swap(o.buf_);
        std::swap(head_, o.head_);
        o.clear();
        return *this;
    }
    operator std::vector<value_type>() const { return std::vector<value_type>(begin(), end()); }

    size_t size() const { return buf_.size() - head_; }
    bool empty() const { return size() == 0; }
    iterator data() { return buf_.data() + head_; }
    const_iterator data() const { return buf_.data() + head_; }
    iterator begin() { return data(); }
    iterator end() { return buf_.data() + buf_.size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return buf_.data() + buf_.size(); }
    value_type &operator[](size_t i) { return buf_[head_ + i]; }
    value_type operator[](size_t i) const { return buf_[head_ + i]; }
    void push_back(value_type r) { buf_.push_back(r); }
    void reserve(size_t n) { buf_.reserve(head_ + n); }
    void clear()
    {
        buf_.clear();
        head_ = 0;
    }
    void swap(RecordList &o) noexcept
    {
        buf_.swap(o.buf_);
        std::swap(head_, o.head_);
    }
    iterator insert(const_iterator at, value_type r)
    {
        const size_t i = size_t(at - begin());
        if (i == 0) {
            if (head_ == 0) {
                // room before as much as there is after
                const size_t n = size(), room = n < 8 ? 8 : n;
                std::vector<value_type> b;
                b.reserve(room + n + 1);
                b.resize(room, nullptr);
                b.insert(b.end(), begin(), end());
                buf_.swap(b);
                head_ = room;
            }
            buf_[--head_] = r;
            return begin();
        }
        buf_.insert(buf_.begin() + std::ptrdiff_t(head_ + i), r);
        return begin() + i;
    }
    iterator erase(const_iterator at)
    {
        const size_t i = size_t(at - begin());
        if (i == 0) {
            buf_[head_++] = nullptr;
            if (head_ == buf_.size())
                clear();
            return begin();
        }
        buf_.erase(buf_.begin() + std::ptrdiff_t(head_ + i));
        return begin() + i;
    }

    iterator erase(const_iterator from, const_iterator to)
    {
        const size_t i = size_t(from - begin()), j = size_t(to - begin());
        buf_.erase(buf_.begin() + std::ptrdiff_t(head_ + i), buf_.begin() + std::ptrdiff_t(head_ + j));
        return begin() + i;
    }

private:
    std::vector<value_type> buf_;
    size_t head_ = 0; // the slots before it are free
};
} // namespace kiv::params

// One parameter set. `params` holds one reference to each of its records.
struct kiv_param_hub_set {
    kiv::params::RecordList *params = nullptr;
    // slot i: the record whose parameter_index is i; read by other threads
    std::atomic<kiv_param_object *> *indexed = nullptr;
    std::atomic<kiv_int32> indexedcount{-1};
    void **remotes = nullptr;
    kiv_int32 remotecount = -1;
    kiv_hashtab *filetable = nullptr;
    kiv_linklist *filelist = nullptr;
    kiv_int32 filecount = -1;
    unsigned char attached = 0;
};

// One slot of an automation buffer: claimed by a compare-exchange from
// null, with the record's serial for the live-object check.
struct kiv_param_autoslot {
    std::atomic<kiv_param_object *> record{nullptr};
    std::atomic<uint64_t> serial{0};
    std::atomic<unsigned char> notify{0};
};

struct kiv_param_autobuffer {
    std::atomic<kiv_int32> pending{0};
    kiv_int32 capacity = 0;
    kiv_param_autoslot *slots = nullptr;
};

// The two buffers made by one gathering; published together at a swap.
struct kiv_param_autopair {
    kiv_param_autobuffer buffer[2];
};

struct kiv_param_hub {
    kiv_object ob;
    void *obex;
    void *owner;
    void *paramswindow;
    kiv_param_hub_set sets[2];
    std::atomic<kiv_param_hub_set *> current;
    void *pluginterface;
    void *plugdevice;
    kiv_hashtab *restoretable;
    kiv_hashtab *applytable;
    void *lastblob;
    void *pendingblob;
    double samplerate;
    double sampletime;
    void *savedparams;
    kiv_param_object *focused;
    unsigned char settingblob;
    kiv_uint32 devicestate;
    unsigned char holderfreed;
    // the pair in use, and the one a gathering made for the next swap
    std::atomic<kiv_param_autopair *> automation;
    kiv_param_autopair *gathered;
    std::atomic<kiv_param_autobuffer *> automationwrite;
    unsigned char purgedeferred;
    kiv_qelem *blobqelem;
    kiv_qelem *changeqelem;
    unsigned char valuechanged;
    // 1 from the set of changeqelem until its task starts
    unsigned char changequeued;
    kiv_linklist *banks;
    void *bankswindow;
    char **enumnames;
    char **enumicons;
    // sends the owner "pupdate" once, after changes outside a load
    kiv_qelem *pupdateqelem;
    unsigned char inload;
    // records and buffer pairs let go of, freed after the next tick
    std::mutex *retirelock;
    std::vector<struct kiv_param_retired> *retired;
    std::atomic<uint64_t> ticks;
    uint64_t swaps;
    // the record of each name-table key the hub was told of
    kiv::PtrMap<kiv_symbol *, std::pair<struct kiv_param_object *, uint64_t>> *entries;
    // the owner's scheduler, taken once on the main thread
    void *scheduler;
    // the name table whose every store and removal the hub has heard since
    // it was made: `entries` then holds each of its keys
    kiv_hashtab *heard;
    // how many records of the current set bear each long name, kept by the
    // add step and the long-name writer, rebuilt when the set changed
    struct kiv_param_nameindex *byname;
};

struct kiv_param_retired {
    kiv_param_object *record; // one reference to release
    kiv_param_autopair *pair;
    std::atomic<kiv_param_object *> *indexed; // an index array swapped out
    uint64_t tick;            // the tick count when it was let go
    uint64_t swap;            // the swap count when it was let go
};

namespace kiv::params {

// A new hub for hub holder p, or null.
void *param_hub_new(void *p);
// The hub's class, null before its registration.
kiv_class *param_hub_class();
// True when x is a live hub.
bool is_hub(void *x);
// Sets r's long name; every writer in the library goes through here so the
// hubs' name indexes follow.
void set_record_longname(kiv_param_object *r, kiv_symbol *name);
// Adds r to the current set of hub h (the hub's "add parameter" step).
KIV_EXPORT void param_hub_add_parameter(kiv_param_hub *h, kiv_param_object *r);
// The place in h's current set of its first record with the long name, or
// -1, as the add step finds it.
KIV_EXPORT kiv_int32 place_in_current_set(kiv_param_hub *h, kiv_symbol *longname);
// Fills the set that is not current; g: keep remotes and skip records placed
// directly in the holder without an index.
KIV_EXPORT void param_hub_gather(kiv_param_hub *h, char g);
// Makes the gathered set current.
KIV_EXPORT void param_hub_swap(kiv_param_hub *h);
// The gathering, then the swap.
void param_hub_regather(kiv_param_hub *h, char g);
// After a take-over: new replaces old in every set and slot, and old's
// reference is let go after the next tick.
void param_hub_substitute(kiv_param_hub *h, kiv_param_object *old, kiv_param_object *fresh);
// Lets one reference of r go after the next tick.
void param_hub_retire(kiv_param_hub *h, kiv_param_object *r);
// Queues r in the write buffer (once per buffer).
KIV_EXPORT void param_hub_queue(kiv_param_hub *h, kiv_param_object *r);
// The name table of hub holder p, or null.
KIV_EXPORT kiv_hashtab *name_table(void *p);
// The reverse table of a registry symbol, or null.
KIV_EXPORT kiv_hashtab *reverse_table(kiv_symbol *hubname);
// The reverse table's key of a record.
KIV_EXPORT kiv_symbol *reverse_key(const kiv_param_object *r);
// The registry symbol of hub holder p ("__parameter_%p"; the empty symbol
// without one).
KIV_EXPORT kiv_symbol *registry_symbol(void *p);
// The number of names in the name table of hub h (the table's size).
KIV_EXPORT kiv_atom_long name_count(kiv_param_hub *h, kiv_hashtab *names);
// What hub h heard of its name table: each key with its record (null for a
// value that is no record); null unless h has heard every change of names.
using HeardNames = kiv::PtrMap<kiv_symbol *, std::pair<kiv_param_object *, uint64_t>>;
KIV_EXPORT const HeardNames *heard_names(kiv_param_hub *h, kiv_hashtab *names);
// Whether the name table holds name, and what it holds under it (through
// what the hub heard, when given).
KIV_EXPORT bool name_lookup(const HeardNames *heard, kiv_hashtab *names, kiv_symbol *name, void **held);
// Stores record r under name, a key names lacks, as hashtab_storeflags
// would with the table telling its listeners; when hub h is the only one,
// h is told directly. 0, or non-zero when nothing was stored.
kiv_err name_store(kiv_param_hub *h, kiv_hashtab *names, kiv_symbol *name, kiv_param_object *r);
// name_store with heard_names(h, names) known to answer heard; absent:
// heard is known to lack name.
kiv_err name_store_heard(kiv_param_hub *h, kiv_hashtab *names, kiv_symbol *name, kiv_param_object *r,
                         const HeardNames *heard, bool absent = false);
// "isrestoring": 1 between "beginrestore" and the end of "endrestore".
inline bool hub_isrestoring(const kiv_param_hub *h)
{
    return h->restoretable || h->applytable;
}

// ---- restores and stored values (param_restore.cpp) ----

// Adds the restore and stored-value methods to the hub's class.
void param_hub_restore_methods(kiv_class *c);
// The box a box-id path names below patcher, or null.
KIV_EXPORT void *resolve_boxpath(void *patcher, kiv_symbol *path);

// ---- what tests read ----

// The records of the current set's index (null slots included), and the
// number of retired things still waiting.
KIV_EXPORT std::vector<kiv_param_object *> param_hub_indexed(kiv_param_hub *h);
KIV_EXPORT std::vector<kiv_param_object *> param_hub_params(kiv_param_hub *h, bool current);
KIV_EXPORT size_t param_hub_retired_count(kiv_param_hub *h);
// The objects the hub is a client of.
KIV_EXPORT std::vector<void *> param_hub_attachedto(kiv_param_hub *h);
// The write buffer a reader on another thread would take, and its slots.
KIV_EXPORT kiv_param_autobuffer *param_hub_writebuffer(kiv_param_hub *h);

// ---- registration and output (param_register.cpp) ----

// Registers r with the hub of its hub holder.
KIV_EXPORT void param_register(kiv_param_object *r);
// A count moved on by each store or chuck of a record's "old_longname": a
// registration that read it reads it again only when the count moved.
extern std::atomic<uint64_t> g_oldname_changes;
inline uint64_t oldname_changes()
{
    return g_oldname_changes.load(std::memory_order_acquire);
}
inline void oldname_changed()
{
    g_oldname_changes.fetch_add(1, std::memory_order_acq_rel);
}
// While one lives, the registrations of one stage share what they looked
// up of their patcher: its holder, the holder's hub and name table (each
// use checks the patcher is the same and the hub still holds the table).
class StageLookups {
public:
    StageLookups();
    ~StageLookups();
    StageLookups(const StageLookups &) = delete;
    StageLookups &operator=(const StageLookups &) = delete;

    void *patcher = nullptr, *holder = nullptr;
    uint64_t serial = 0; // the patcher's
    kiv_param_hub *hub = nullptr;
    uint64_t hubserial = 0; // the hub's, found one of ours
    kiv_hashtab *names = nullptr;
    // the patcher's mapping model, while its serial stands
    kiv_parameter_map *map = nullptr;
    uint64_t mapserial = 0;
    // the holder's registry symbol, and its reverse table while it holds it
    // and the table's serial stands
    kiv_symbol *hubname = nullptr;
    kiv_hashtab *rev = nullptr;
    uint64_t revserial = 0;
    // an object found without a notify method, while its serial stands
    void *deaf = nullptr;
    uint64_t deafserial = 0;

private:
    StageLookups *outer_;
};
// The output step at scheduler time t.
KIV_EXPORT void param_output_step(kiv_param_object *r, double t, bool force);
// Outputs r's value at t at once (no ramp, speed limit or deferral); held:
// the caller holds r's lock.
void param_output(kiv_param_object *r, double t, bool held = false);
// The value the modulation mode gives for v, m within lo .. hi.
KIV_EXPORT double modulated(int mode, double v, double m, double lo, double hi);
// A speed limit from a document as a delay in ms (0 .. 10^6, NaN: 1).
KIV_EXPORT double speedlim_ms(double s);
// Makes candidate names "base[k]" unique in a table; exported for tests.
KIV_EXPORT kiv_symbol *indexed_name(const char *base, long k);
// The base of a name: its text cut at 255 characters, before its first "[".
KIV_EXPORT std::string name_base(const char *name);
// The candidates "base[k]" of one base, as indexed_name makes them; each
// text is interned once per thread and then found again without.
class KIV_EXPORT Candidates {
public:
    explicit Candidates(const std::string &base);
    // The candidates of name's base (name_base's answer).
    explicit Candidates(kiv_symbol *name);
    // (a candidate of the base asked last, made before, is found inline)
    kiv_symbol *at(long k)
    {
        const std::vector<kiv_symbol *> &v = cache_->bykey;
        if (cache_->lastbase == key_ && k >= 0 && size_t(k) < v.size())
            if (kiv_symbol *s = v[size_t(k)])
                return s;
        return made(k);
    }

    // Symbols live as long as the process: a candidate once made is that
    // text's symbol for good.
    struct Cache {
        struct Hash {
            size_t operator()(const std::pair<kiv_symbol *, long> &p) const
            {
                return std::hash<const void *>()(p.first) * 31 + std::hash<long>()(p.second);
            }
        };
        std::unordered_map<std::pair<kiv_symbol *, long>, kiv_symbol *, Hash> made;
        // the candidates of the base asked last, by k (a load asks one base
        // again and again)
        kiv_symbol *lastbase = nullptr;
        std::vector<kiv_symbol *> bykey;
        // the name whose base was asked last
        kiv_symbol *lastname = nullptr;
        static constexpr long kByKey = 1 << 16;

        void keep(kiv_symbol *base, long k, kiv_symbol *sym)
        {
            if (base != lastbase || k < 0 || k >= kByKey)
                return;
            if (bykey.size() <= size_t(k))
                bykey.resize(size_t(k) + 1);
            bykey[size_t(k)] = sym;
        }
    };

private:
    kiv_symbol *made(long k);
    void begin(const std::string &base);

    std::string base_;
    kiv_symbol *name_ = nullptr; // whose base base_ is, when not yet read
    kiv_symbol *key_;
    Cache *cache_; // this thread's
};

// ---- automation and the host device (param_automation.cpp) ----

// Adds the automation, gesture, device-state and File methods.
void param_hub_automation_methods(kiv_class *c);
// "setautomationvalue" (slot i, value, time stamp, ramp time, word) -> 0.
KIV_EXPORT void *hub_setautomationvalue(kiv_param_hub *h, kiv_atom_long i, double value, double t, double d,
                                        kiv_atom_long w);
// The hub's scheduler and its qelems, made with the hub.
void automation_init(kiv_param_hub *h);
// Queues the automation-state refresh for the main thread (with a device).
void queue_state_refresh(kiv_param_hub *h);
// The time now of the hub's scheduler, in ms.
KIV_EXPORT double hub_now(kiv_param_hub *h);
// The blob-change check for r: sets the hub's blob qelem when due.
void param_hub_blobcheck(kiv_param_hub *h, kiv_param_object *r);

// ---- queries and control (param_query.cpp) ----

// Adds the by-index, by-name, scripting, remote, file and focus methods.
void param_hub_query_methods(kiv_class *c);

} // namespace kiv::params

// The event a record sends its automation clients ("param_automate",
// "param_modulate").
struct kiv_param_autoevent {
    double time;
    kiv_int32 index;
    float value;
    double ramp;
    kiv_atom_long word;
};

// Writes one automation record to the host's output; 0, or -1.
extern "C" KIV_EXPORT kiv_err create_param_automation(void *hub, kiv_uint32 index, float value);
