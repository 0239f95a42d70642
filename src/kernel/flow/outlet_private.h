// Kernel-internal view of outlets, connection records and inlet records.
#pragma once

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_systhread.h>

#include "kernel/objects/obex_private.h"

#include <atomic>
#include <vector>

// A "dll" record: a connection of an outlet (w1 the receiver, w2 the cached
// method) or an entry of an inlet's feeding list (w1 the connection, w2 the
// outlet). Links are atomic because sends walk them without a lock.
struct kiv_dll {
    kiv_object ob;
    std::atomic<kiv_dll *> next;  // older
    std::atomic<kiv_dll *> prev;  // newer; once retired, the next record on the retired list
    void *w1;                     // once retired, the outlet it was removed from
    union {
        void *w2;
        kiv_method fn; // a connection's cached method
    };
    kiv_uint32 flags;             // 0x1 while a monitor is attached
    std::atomic<kiv_uint32> dead; // removed while a send may still hold it
    // Connections only: the methods of "bang", "int" and "float" as the
    // receiver answers them (null: it has none), found at method generation
    // gen (0: not found yet, and once removed); the receiver's serial when
    // connected (once retired, the epoch it was stamped with, 0 until then).
    std::atomic<uint64_t> gen;
    std::atomic<kiv_method> plain[3];
    uint64_t serial;
};

// The two-word header of the short-header classes.
struct kiv_short_header {
    kiv_messlist *messlist;
    kiv_ptr_int magic;
};

struct kiv_outlet {
    kiv_short_header ob;
    std::atomic<kiv_dll *> head;  // newest connection
    void *owner;
    kiv_symbol *type;             // null when untyped
    void *feeding;                // always null
    kiv_outlet *next;             // next to the right
    // last-message area (nothing fills it)
    kiv_symbol *lm_sel;
    kiv_atom lm_atom;
    kiv_int32 lm_count;
    kiv_atom *lm_atoms;
    kiv_uint32 lm_serial;
    unsigned char lm_flags;
    // The type as a plain selector (1 bang, 2 int, 3 float, else 0) and the
    // connections with a monitor. fit: the method generation at which every
    // connection's cache was found current, with no monitor, no proxied owner
    // and sends enabled, times 2^16, plus a count of such findings (0: not
    // so). While it holds, a send takes the short way; an outlet with exactly
    // one connection then also keeps that connection's receiver and the
    // methods a bang, an int and a float call (null receiver: not one
    // connection).
    unsigned char plain_type;
    uint16_t monitors;
    std::atomic<uint64_t> fit;
    std::atomic<void *> only_receiver;
    std::atomic<kiv_method> only_method[3];
};

// An inlet record: the shared head-record layout, then the method name used
// to look the method up again when the destination changes.
struct kiv_inlet_rec {
    kiv_inlet base;
    kiv_symbol *i_method;         // null for an untyped record
};

// Class records (made on first use).
kiv_class *outlet_class();
kiv_class *dll_class();
kiv_class *inlet_class();

// intin, floatin and outlet_insert_after for an owner the caller has just
// allocated (live, and no small-header object): not checked again.
void *intin_live(void *owner, short n);
void *floatin_live(void *owner, short n);
void *outlet_insert_after_live(void *owner, kiv_symbol *type, void *previous);

// True when x is a live inlet record / outlet record.
bool is_inlet_record(void *x);
bool is_outlet_record(void *x);

// The answer of a live inlet record x's "checkin" method ck for type t
// when ck is the record's own and the record is typed (it then runs
// nothing): 0 accepts, 1 refuses; -1 when ck would have to be called.
int inlet_checkin_plain(void *x, kiv_method ck, kiv_symbol *t);

// Feeding list upkeep, called by outlet_add and outlet_rm under the lock.
void inlet_feeding_add(void *inlet, kiv_dll *connection, kiv_outlet *outlet);
void inlet_feeding_remove(void *inlet, kiv_dll *connection, kiv_outlet *outlet);

// The record's "int" and "float" handlers (stdlist spreads through them).
void *inlet_deliver_int(void *inlet, kiv_atom_long n);
void *inlet_deliver_float(void *inlet, double f);

// Start-up step: the outlet-message lock and the classes of this layer.
kiv_err outlet_init();

// The connection lock of an owner (the global section until schedulers exist).
void outlet_lock(void *owner);
// True when no thread is inside a send or a connection walk just now (a
// thread may start one right after: a change made then must keep every
// walk finite).
bool outlet_no_sends();
void outlet_unlock(void *owner);
// The same lock, found once for a caller that enters and leaves it itself.
kiv_critical connection_lock(void *owner);
// outlet_add of an outlet record, under lock, its owner's connection lock as
// found by the caller. ordered, when given, says whether the connection is
// the outlet's only one while no send runs: a sort would leave it as it is.
// untouched, when given, says whether nothing of the receiver's was called
// (no "checkin" ran): what the caller found live is live still.
int outlet_add_under(kiv_outlet *o, void *receiver, kiv_critical lock, bool *ordered = nullptr,
                     bool *untouched = nullptr);
// outlet_sortconnections of an outlet record, under its owner's connection
// lock as found by the caller (with the connection order, in the boxes).
void outlet_sort_under(kiv_outlet *o, kiv_critical lock);

// The chains and connection lists as the boxes and cords read and rearrange
// them (outlet_chains.cpp).
// The outlet record to the right of o, or null.
kiv_outlet *outlet_next(const kiv_outlet *o);
// The inlet record that relays into o (a subpatcher's port), or null; and setting it.
void *outlet_relay(const kiv_outlet *o);
void outlet_setrelay(kiv_outlet *o, void *relay);
// True when a connection of o that is not removed goes to receiver.
bool outlet_connects(const kiv_outlet *o, void *receiver);
// The place of receiver among o's connections that are not removed (-1 when
// it is none of them); their number in *count when count is given.
kiv_int32 outlet_connection_index(const kiv_outlet *o, void *receiver, kiv_int32 *count);
// Appends the outlet records that feed a live inlet record, in the order of
// its feeding list.
void inlet_feeding_outlets(void *inlet, std::vector<kiv_outlet *> &out);
// Puts at[k] = the index in receivers (o's connections' receivers, n of them
// in their present order) of the connection to come k-th.
using kiv_connection_order = void (*)(void *ctx, void *const *receivers, size_t n, size_t *at);
// Rebuilds the order of o's connections under its owner's connection lock as
// found by the caller, while no send walks any outlet: false, with nothing
// done, when one does; true when rebuilt or when one record or none stands.
bool outlet_reorder_under(kiv_outlet *o, kiv_critical lock, kiv_connection_order order, void *ctx);
// A record's place in its chain (smaller to the left).
using kiv_chain_key = double (*)(void *ctx, void *record);
// Takes r (o) out of obj's inlet (outlet) chain and puts it back before the
// first record whose key is not below its own; the owner's extension store
// stays with the head of the inlet chain.
void inlet_chain_place(kiv_object *obj, kiv_inlet *r, kiv_chain_key key, void *ctx);
void outlet_chain_place(kiv_object *obj, kiv_outlet *o, kiv_chain_key key, void *ctx);

// Internals the tests drive.
KIV_BEGIN_DECLS
// Number of removed connection records that wait for a send to finish.
KIV_EXPORT kiv_atom_long outlet_retired_count(void *outlet);
KIV_END_DECLS

// The start-up step of outlets, inlets, event contexts and message stacks.
kiv_err kiv_flow_init();
