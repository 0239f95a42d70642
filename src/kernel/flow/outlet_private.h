// Kernel-internal view of outlets, connection records and inlet records.
#pragma once

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "kernel/objects/obex_private.h"

#include <atomic>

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
    // last-message area, filled while an event probe watches (lm_watcher)
    kiv_symbol *lm_sel;
    kiv_atom lm_atom;
    kiv_int32 lm_count;
    kiv_atom *lm_atoms;  // room for kOutletProbeAtoms, made on the first record
    kiv_uint32 lm_serial;
    unsigned char lm_flags;
    std::atomic<void *> lm_watcher;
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
kiv_class *inlet_class();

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

// Internals the tests drive.
KIV_BEGIN_DECLS
// Number of removed connection records that wait for a send to finish.
KIV_EXPORT kiv_atom_long outlet_retired_count(void *outlet);
KIV_END_DECLS

// The start-up step of outlets, inlets, event contexts and message stacks.
kiv_err kiv_flow_init();
