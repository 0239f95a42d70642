// Inlet records: creation, the chain that also carries the owner's extension
// store, message translation, the feeding lists and freeing.
#include "kernel/flow/outlet_private.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "kernel/flow/dispatch.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/objlive.h"
#include "kernel/flow/outlet_convert.h"

#include <cstdio>

namespace {

// Turns messages sent to an inlet record into calls on the record's destination. make_record fills
// a record and add_head or add_after links it into the owner's o_inlet chain. A message then
// reaches one of the in_ handlers, which calls the cached i_fn when the types fit, looks the
// method up on i_dest when the record has no type, or reports an error. The chain can also hold
// the owner's extension store in i_obex, so that pointer is moved on before a record or container
// holding it is freed. Outlets feeding a record are listed in i_feeding and disconnected when it
// is freed.
struct InSyms {
    kiv_symbol *bang, *int_, *float_, *fixfix, *list, *checkin, *obex_container, *patcher, *box, *freelines;
    kiv_symbol *in[10], *ft[10];
};

// The symbols are made once, on the first call, and the handlers then compare i_type with them by
// pointer.
const InSyms &isy()
{
    static const InSyms s = [] {
        InSyms v{gensym("bang"),  gensym("int"),     gensym("float"),          gensym("fixfix"),
                 gensym("list"),  gensym("checkin"), gensym("obex_container"), gensym("#P"),
                 gensym("#B"),    gensym("freelinesconnectedto"), {}, {}};
        char name[8];
        // Slot 0 stays null from the braces above, so the index equals the inlet number: in[3] is
        // "in3" and ft[3] is "ft3".
        for (int i = 1; i <= 9; i++) {
            std::snprintf(name, sizeof name, "in%d", i);
            v.in[i] = gensym(name);
            std::snprintf(name, sizeof name, "ft%d", i);
            v.ft[i] = gensym(name);
        }
        return v;
    }();
    return s;
}

using fn0 = void *(*)(void *);
using fnl = void *(*)(void *, kiv_atom_long);
using fnf = void *(*)(void *, double);
using fnll = void *(*)(void *, kiv_atom_long, kiv_atom_long);
using fngimme = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);

inline kiv_inlet_rec *rec(void *x)
{
    return static_cast<kiv_inlet_rec *>(x);
}

const char *tname(kiv_symbol *t)
{
    return t ? t->name : "";
}

// True for the placeholder that carries the extension store while the owner has no inlet records.
// Liveness is tested before the class name is read, and null gives false.
bool is_container(void *x)
{
    return x && objlive_valid(x) && object_classname(x) == isy().obex_container;
}

// ---- messages ----

void *in_bang(kiv_inlet_rec *r)
{
    kiv_inlet &b = r->base;
    if (b.i_type == isy().bang)
        return fn_as<fn0>(b.i_fn)(b.i_dest);
    // Without a type the method is looked up on the destination for each message. With no
    // destination either, the message is dropped without an error.
    if (!b.i_type) {
        if (b.i_dest)
            fn_as<fn0>(getfn(b.i_dest, isy().bang))(b.i_dest);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: bang: wrong message %s", tname(b.i_type));
    return nullptr;
}

// Int and float records take each other's numbers: 5 sent to a float record arrives as 5.0. The
// cast of i_fn must follow i_type, because the method behind it expects a long or a double
// accordingly.
void *in_int(kiv_inlet_rec *r, kiv_atom_long n)
{
    kiv_inlet &b = r->base;
    if (b.i_type == isy().int_)
        return fn_as<fnl>(b.i_fn)(b.i_dest, n);
    if (b.i_type == isy().float_)
        return fn_as<fnf>(b.i_fn)(b.i_dest, double(n));
    if (!b.i_type) {
        if (b.i_dest)
            fn_as<fnl>(getfn(b.i_dest, isy().int_))(b.i_dest, n);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: int: wrong message or type %s", tname(b.i_type));
    return nullptr;
}

// The mirror of in_int: an int record gets the value after flow_trunc, through the pointer type
// that takes a long.
void *in_float(kiv_inlet_rec *r, double f)
{
    kiv_inlet &b = r->base;
    if (b.i_type == isy().float_)
        return fn_as<fnf>(b.i_fn)(b.i_dest, f);
    if (b.i_type == isy().int_)
        return fn_as<fnl>(b.i_fn)(b.i_dest, flow_trunc(f));
    if (!b.i_type) {
        if (b.i_dest)
            fn_as<fnf>(getfn(b.i_dest, isy().float_))(b.i_dest, f);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: float: wrong message or type %s", tname(b.i_type));
    return nullptr;
}

void *in_fixfix(kiv_inlet_rec *r, kiv_atom_long a, kiv_atom_long c)
{
    kiv_inlet &b = r->base;
    if (b.i_type == isy().fixfix)
        return fn_as<fnll>(b.i_fn)(b.i_dest, a, c);
    if (!b.i_type) {
        if (b.i_dest)
            fn_as<fnll>(getfn(b.i_dest, isy().fixfix))(b.i_dest, a, c);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: fixfix: wrong message or type %s", tname(b.i_type));
    return nullptr;
}

// The incoming selector is ignored, and the method receives the symbol "list" whatever name was
// sent.
void *in_list(kiv_inlet_rec *r, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_inlet &b = r->base;
    if (b.i_type == isy().list)
        return fn_as<fngimme>(b.i_fn)(b.i_dest, isy().list, ac, av);
    if (!b.i_type) {
        if (b.i_dest)
            typedmess(b.i_dest, isy().list, ac, av);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: list: wrong message or type");
    return nullptr;
}

// A typed record takes only the selector equal to its own type; an untyped one passes any selector
// on unchanged.
void *in_anything(kiv_inlet_rec *r, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_inlet &b = r->base;
    if (b.i_type && b.i_type == s)
        return fn_as<fngimme>(b.i_fn)(b.i_dest, s, ac, av);
    if (!b.i_type) {
        if (b.i_dest)
            typedmess(b.i_dest, s, ac, av);
        return nullptr;
    }
    object_error(b.i_owner, "inlet: wrong message or type");
    return nullptr;
}

// Answers whether a connection of type t is accepted: null for yes, 1 for no, packed into the
// pointer. Int and float are interchangeable and both accept a list; other pairs must be equal. On
// a float record "list" gives 0 and "bang" gives 1.
void *in_checkin(kiv_inlet_rec *r, kiv_symbol *t)
{
    kiv_inlet &b = r->base;
    const InSyms &s = isy();
    if (!b.i_type) {
        // A record without a type has no rule of its own, so the destination's checkin method
        // decides. If it has none, every type is accepted.
        if (b.i_dest) {
            if (kiv_method ck = zgetfn(b.i_dest, s.checkin))
                return fn_as<void *(*)(void *, kiv_symbol *)>(ck)(b.i_dest, t);
        }
        return nullptr;
    }
    bool ok = t == b.i_type || (t == s.int_ && b.i_type == s.float_) || (t == s.float_ && b.i_type == s.int_) ||
              (t == s.list && (b.i_type == s.int_ || b.i_type == s.float_));
    return reinterpret_cast<void *>(intptr_t(ok ? 0 : 1));
}

} // namespace

// A shortcut for callers that already hold the checkin method of x. It gives 0 for accepted and 1
// for refused, or -1 when ck is another method or the record is untyped, and then the caller must
// make the real call. ck is compared first, because only a match shows that x can be read as an
// inlet record.
int inlet_checkin_plain(void *x, kiv_method ck, kiv_symbol *t)
{
    auto *r = static_cast<kiv_inlet_rec *>(x);
    if (ck != kmeth(in_checkin) || !r->base.i_type)
        return -1;
    // (the type the record takes is taken without the other types' symbols)
    return t == r->base.i_type ? 0 : in_checkin(r, t) != nullptr;
}

namespace {

// ---- freeing ----

void inlet_free(kiv_inlet_rec *r)
{
    kiv_inlet &b = r->base;
    // Outlets feeding the record drop their connections first.
    critical_enter(nullptr);
    // The head is read afresh on each pass instead of following next, because outlet_rm may
    // already have taken the entry out and freed it.
    while (auto *e = static_cast<kiv_dll *>(b.i_feeding)) {
        auto *out = static_cast<kiv_outlet *>(e->w2);
        outlet_rm(out, r);
        // Only the address of e is compared, so the test holds even if the entry is gone. Dropping
        // a remaining entry here is what lets the loop end.
        if (b.i_feeding == e) { // the outlet did not know it: drop the entry
            b.i_feeding = e->next.load();
            e->next.store(nullptr);
            e->prev.store(nullptr);
            freeobject(e);
        }
    }
    critical_exit(nullptr);
    if (b.i_obex) {
        auto *owner = static_cast<kiv_object *>(b.i_owner);
        // Release goes through the owner, so it needs a live owner whose chain starts with this
        // record. It has to come before the unlink below, which would change the head and make
        // this test fail.
        if (owner && objlive_valid(owner) && owner->o_inlet == &b)
            obex_release(owner);
        b.i_obex = nullptr;
    }
    inlet_chain_unlink(&b);
}

// ---- creation ----

kiv_inlet_rec *make_record(void *owner, void *dest, kiv_symbol *type, kiv_symbol *method, bool live = false)
{
    // With live set, the caller vouches for the owner and these tests are skipped. Tiny classes
    // are refused because the add functions go on to use o_inlet, a chain that inlet_count and
    // inlet_nth never read on a tiny object.
    if (!live && (!owner || !objlive_valid(owner) || kobj_class(owner)->c_tiny))
        return nullptr;
    auto *r = static_cast<kiv_inlet_rec *>(object_alloc(inlet_class()));
    if (!r)
        return nullptr;
    r->base.i_dest = dest;
    r->base.i_owner = owner;
    r->base.i_type = type;
    // Kept so that inlet_to can look the same method up on a new destination.
    r->i_method = method;
    kiv_method f = nullptr;
    if (method && dest == owner) // (found live above: read without checking again)
        f = fn_kept_live(dest, method);
    // Falls back to nullfn when the method or the destination is missing, since the handlers call
    // i_fn without testing it.
    r->base.i_fn = f ? f : method && dest ? getfn(dest, method) : kmeth(nullfn);
    return r;
}

// Prepends, so records end up in reverse order of creation: making in2 and then in1 leaves in1
// first, where inlet_nth finds it at index 1. A null record from make_record is passed through as
// a failure.
void *add_head(kiv_inlet_rec *r)
{
    if (!r)
        return nullptr;
    auto *owner = static_cast<kiv_object *>(r->base.i_owner);
    kiv_inlet *head = owner->o_inlet;
    // The store travels with the head of the chain. It moves before the container is freed, so the
    // container no longer holds it at that point.
    if (head && head->i_obex) {
        r->base.i_obex = head->i_obex;
        head->i_obex = nullptr;
    }
    if (head && is_container(head))
        freeobject(head); // unlinks itself
    // o_inlet is read again because head dangles if the container was just freed.
    r->base.i_next = owner->o_inlet;
    owner->o_inlet = &r->base;
    return r;
}

// Inserts behind previous, which must be in the same owner's chain, or at the tail when previous
// is null. Unless a container is replaced, the store stays where it is, as the head does not
// change.
void *add_after(kiv_inlet_rec *r, kiv_inlet *previous)
{
    if (!r)
        return nullptr;
    auto *owner = static_cast<kiv_object *>(r->base.i_owner);
    if (previous) {
        r->base.i_next = previous->i_next;
        previous->i_next = &r->base;
        return r;
    }
    kiv_inlet *head = owner->o_inlet;
    if (head && is_container(head)) {
        r->base.i_obex = head->i_obex;
        head->i_obex = nullptr;
        if (head->i_next)
            error("%s: inlet obex_container should be only inlet, but is not", object_classname(owner)->name);
        freeobject(head);
        owner->o_inlet = nullptr;
    }
    // Null after a container was replaced or when the owner had no records; the new record then
    // becomes the head.
    kiv_inlet *last = owner->o_inlet;
    while (last && last->i_next)
        last = last->i_next;
    if (last)
        last->i_next = &r->base;
    else
        owner->o_inlet = &r->base;
    return r;
}

// The number selects the method and is_float the type: 2 gives an int record calling "in2" or a
// float record calling "ft2". The range check keeps the index within the filled slots and runs
// before anything is allocated.
void *numbered(void *owner, short n, bool is_float, bool live = false)
{
    if (n < 1 || n > 9) {
        error("- external object error:");
        error("inlet %ld out of range", long(n));
        return nullptr;
    }
    const InSyms &s = isy();
    return add_head(make_record(owner, owner, is_float ? s.float_ : s.int_, is_float ? s.ft[n] : s.in[n], live));
}

} // namespace

// ---- kernel-internal ----

bool is_inlet_record(void *x)
{
    return x && objlive_valid(x) && kobj_class(x) == inlet_class();
}

// Puts an entry at the front of the feeding list, with the connection in w1 and the outlet in w2.
// inlet_feeding_remove searches by w1, while inlet_free uses w2 to find the outlet to disconnect.
void inlet_feeding_add(void *inlet, kiv_dll *connection, kiv_outlet *outlet)
{
    kiv_inlet &b = rec(inlet)->base;
    if (!is_outlet_record(outlet)) {
        error("inlet: can only be connected to outlets");
        return;
    }
    auto *head = static_cast<kiv_dll *>(b.i_feeding);
    for (kiv_dll *e = head; e; e = e->next.load()) {
        if (e->w2 == outlet) {
            post_bug("inlet_notify: already in table");
            break;
        }
    }
    auto *e = static_cast<kiv_dll *>(object_alloc(dll_class()));
    if (!e)
        return;
    e->next.store(head);
    if (head)
        head->prev.store(e);
    e->w1 = connection;
    e->w2 = outlet;
    b.i_feeding = e;
}

void inlet_feeding_remove(void *inlet, kiv_dll *connection, kiv_outlet *)
{
    kiv_inlet &b = rec(inlet)->base;
    for (auto *e = static_cast<kiv_dll *>(b.i_feeding); e; e = e->next.load()) {
        if (e->w1 != connection)
            continue;
        // An entry without a predecessor is the head, so i_feeding itself has to move on to the
        // next one.
        kiv_dll *p = e->prev.load(), *n = e->next.load();
        if (p)
            p->next.store(n);
        else
            b.i_feeding = n;
        if (n)
            n->prev.store(p);
        e->next.store(nullptr);
        e->prev.store(nullptr);
        freeobject(e);
        return;
    }
    // Reached only when no entry has this connection; the posts list the classes of the outlets
    // that do feed the record.
    post_bug("disconnect: not in inlet");
    post("inlet:");
    for (auto *e = static_cast<kiv_dll *>(b.i_feeding); e; e = e->next.load()) {
        post(" ");
        post("%s", object_classname(e->w2)->name);
    }
}

// Enters the handler directly, without a method lookup. The caller must know that this is an inlet
// record, since rec only casts.
void *inlet_deliver_int(void *inlet, kiv_atom_long n)
{
    return in_int(rec(inlet), n);
}

void *inlet_deliver_float(void *inlet, double f)
{
    return in_float(rec(inlet), f);
}

// ---- exported ----

extern "C" KIV_EXPORT void *inlet_new(void *owner, const char *name)
{
    // One name serves as type and method, so "bang" makes a record that calls the owner's bang
    // method. A null name makes an untyped record that forwards messages to the owner.
    kiv_symbol *s = name ? gensym(name) : nullptr;
    return add_head(make_record(owner, owner, s, s));
}

extern "C" KIV_EXPORT void *intin(void *owner, short n)
{
    return numbered(owner, n, false);
}

extern "C" KIV_EXPORT void *floatin(void *owner, short n)
{
    return numbered(owner, n, true);
}

// For owners already known to be live and not of a tiny class, as make_record skips its checks.
void *intin_live(void *owner, short n)
{
    return numbered(owner, n, false, true);
}

void *floatin_live(void *owner, short n)
{
    return numbered(owner, n, true, true);
}

// The record hangs in the owner's chain and errors are reported on the owner, but messages go to
// destination. As type and method are separate, a bang can call a method of another name.
extern "C" KIV_EXPORT void *inlet4(void *owner, void *destination, const char *type, const char *method)
{
    return add_head(make_record(owner, destination, type ? gensym(type) : nullptr, method ? gensym(method) : nullptr));
}

extern "C" KIV_EXPORT void *inlet_append(void *owner, void *destination, kiv_symbol *type, kiv_symbol *method)
{
    return add_after(make_record(owner, destination, type, method), nullptr);
}

extern "C" KIV_EXPORT void *inlet_insert_after(void *owner, void *destination, kiv_symbol *type,
                                               kiv_symbol *method, void *previous)
{
    kiv_inlet_rec *r = make_record(owner, destination, type, method);
    // Handled here because add_after would put the record at the tail, whereas a null previous
    // means the front for this call.
    if (!previous)
        return add_head(r);
    return add_after(r, static_cast<kiv_inlet *>(previous));
}

extern "C" KIV_EXPORT kiv_atom_long inlet_count(void *owner)
{
    if (!owner || !objlive_valid(owner))
        return 0;
    kiv_class *c = kobj_class(owner);
    if (c->c_tiny)
        return c->c_noinlet ? 0 : 1;
    kiv_inlet *head = static_cast<kiv_object *>(owner)->o_inlet;
    // A container at the head means there are no inlet records, and the result is 0 whatever
    // c_noinlet says.
    if (head && is_container(head))
        return 0;
    // The owner itself counts as one inlet unless c_noinlet is set: three records give 4, or 3
    // with the flag.
    kiv_atom_long n = c->c_noinlet ? 0 : 1;
    for (kiv_inlet *r = head; r; r = r->i_next)
        n++;
    return n;
}

extern "C" KIV_EXPORT void *inlet_nth(void *owner, kiv_atom_long n)
{
    if (!owner || !objlive_valid(owner) || n < 0)
        return nullptr;
    // Index 0 is the owner itself, unless a container heads its chain. c_tiny is tested first so
    // that o_inlet is not read on a tiny object.
    if (n == 0)
        return kobj_class(owner)->c_tiny || !is_container(static_cast<kiv_object *>(owner)->o_inlet) ? owner
                                                                                                      : nullptr;
    if (kobj_class(owner)->c_tiny)
        return nullptr;
    kiv_inlet *r = static_cast<kiv_object *>(owner)->o_inlet;
    if (r && is_container(r))
        return nullptr;
    // The first record is index 1, so n = 3 takes two steps. Running off the end gives null.
    while (r && --n > 0)
        r = r->i_next;
    return r;
}

extern "C" KIV_EXPORT void *inlet_floattoint(void *x, double f)
{
    return fn_as<fnl>(egetfn(x, isy().int_))(x, flow_trunc(f));
}

extern "C" KIV_EXPORT void inlet_to(void *inlet, void *destination)
{
    if (!is_inlet_record(inlet))
        return;
    kiv_inlet_rec *r = rec(inlet);
    r->base.i_dest = destination;
    // i_fn belongs to the old destination and would otherwise be called with the new one as its
    // argument.
    r->base.i_fn = r->i_method && destination ? getfn(destination, r->i_method) : kmeth(nullfn);
}

extern "C" KIV_EXPORT void inlet_delete(void *inlet)
{
    if (!is_inlet_record(inlet))
        return;
    kiv_inlet &b = rec(inlet)->base;
    auto *owner = static_cast<kiv_object *>(b.i_owner);
    void *p = nullptr, *bx = nullptr;
    if (owner && objlive_valid(owner) && object_obex_lookup(owner, isy().patcher, &p) == 0 && p &&
        object_obex_lookup(owner, isy().box, &bx) == 0 && bx)
        object_method_imp(p, isy().freelines, bx, nullptr, inlet, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The store must outlive this record, because inlet_free releases it when the record heads a
    // live owner's chain. It goes to the next record or, if there is none, to a new container.
    if (b.i_obex && owner) {
        void *obex = b.i_obex;
        b.i_obex = nullptr;
        if (b.i_next) {
            b.i_next->i_obex = obex;
        } else {
            kiv_class *cc = class_findbyname(ksyms().nobox, isy().obex_container);
            auto *ph = cc && cc->c_newmess.m_fun ? static_cast<kiv_inlet *>(fn_as<fn0>(cc->c_newmess.m_fun)(owner))
                                                 : nullptr;
            if (ph) {
                // The record leaves the chain before the container enters it, so ph does not link
                // to a record about to be freed.
                inlet_chain_unlink(&b);
                b.i_owner = nullptr;
                ph->i_obex = obex;
                ph->i_next = owner->o_inlet;
                owner->o_inlet = ph;
            } else {
                b.i_obex = obex; // freed with the record
            }
        }
    }
    freeobject(inlet);
}

extern "C" KIV_EXPORT void *inlet_destination(void *inlet)
{
    return is_inlet_record(inlet) ? rec(inlet)->base.i_dest : nullptr;
}

extern "C" KIV_EXPORT void *inlet_owner(void *inlet)
{
    return is_inlet_record(inlet) ? rec(inlet)->base.i_owner : nullptr;
}

// Null means either that this is not an inlet record or that the record is untyped.
extern "C" KIV_EXPORT kiv_symbol *inlet_type(void *inlet)
{
    return is_inlet_record(inlet) ? rec(inlet)->base.i_type : nullptr;
}

kiv_class *inlet_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("inlet", nullptr, kmeth(inlet_free), sizeof(kiv_inlet_rec), nullptr, 0);
        if (!c)
            return c;
        // This also makes make_record refuse an inlet record as the owner of another one.
        c->c_tiny = 1;
        class_addmethod(c, kmeth(in_bang), "bang", 0);
        class_addmethod(c, kmeth(in_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(in_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(in_fixfix), "fixfix", KIV_A_LONG, KIV_A_LONG, 0);
        class_addmethod(c, kmeth(in_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(in_anything), "anything", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(in_checkin), "checkin", KIV_A_CANT, 0);
        class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}
