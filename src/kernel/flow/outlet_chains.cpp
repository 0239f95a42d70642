// The outlet and inlet chains and the connection lists as the boxes and the
// cords read and rearrange them: each step here is the one they took on the
// records themselves.
#include "kernel/flow/outlet_private.h"

#include <kiv/kiv_systhread.h>

#include <vector>

kiv_outlet *outlet_next(const kiv_outlet *o)
{
    return o->next;
}

void *outlet_relay(const kiv_outlet *o)
{
    return o->feeding;
}

void outlet_setrelay(kiv_outlet *o, void *relay)
{
    o->feeding = relay;
}

bool outlet_connects(const kiv_outlet *o, void *receiver)
{
    for (kiv_dll *c = o->head.load(); c; c = c->next.load())
        if (!c->dead.load() && c->w1 == receiver)
            return true;
    return false;
}

kiv_int32 outlet_connection_index(const kiv_outlet *o, void *receiver, kiv_int32 *count)
{
    kiv_int32 index = -1, n = 0;
    for (kiv_dll *c = o->head.load(); c; c = c->next.load()) {
        if (c->dead.load())
            continue;
        if (c->w1 == receiver && index < 0)
            index = n;
        n++;
    }
    if (count)
        *count = n;
    return index;
}

void inlet_feeding_outlets(void *inlet, std::vector<kiv_outlet *> &out)
{
    for (auto *e = static_cast<kiv_dll *>(static_cast<kiv_inlet *>(inlet)->i_feeding); e; e = e->next.load())
        if (e->w2 && is_outlet_record(e->w2))
            out.push_back(static_cast<kiv_outlet *>(e->w2));
}

bool outlet_reorder_under(kiv_outlet *o, kiv_critical lock, kiv_connection_order order, void *ctx)
{
    critical_enter(lock);
    if (!outlet_no_sends()) {
        critical_exit(lock);
        return false;
    }
    // none or one record, already unlinked at both ends: the order stands
    if (kiv_dll *h = o->head.load(); !h || (!h->next.load() && !h->prev.load())) {
        critical_exit(lock);
        return true;
    }
    std::vector<kiv_dll *> old;
    for (kiv_dll *c = o->head.load(); c; c = c->next.load())
        old.push_back(c);
    std::vector<void *> receivers;
    receivers.reserve(old.size());
    for (kiv_dll *c : old)
        receivers.push_back(c->w1);
    std::vector<size_t> at(old.size());
    order(ctx, receivers.data(), old.size(), at.data());
    // Relinked from the tail: a send that starts meanwhile may see a record
    // twice or miss one, but every link it follows leads to the end.
    kiv_dll *next = nullptr;
    for (size_t k = old.size(); k-- > 0;) {
        old[at[k]]->next.store(next);
        next = old[at[k]];
    }
    kiv_dll *prev = nullptr;
    for (size_t k = 0; k < old.size(); k++) {
        old[at[k]]->prev.store(prev);
        prev = old[at[k]];
    }
    o->head.store(old.empty() ? nullptr : old[at[0]]);
    critical_exit(lock);
    return true;
}

void inlet_chain_place(kiv_object *obj, kiv_inlet *r, kiv_chain_key key, void *ctx)
{
    // the head record carries the owner's store: it stays with whoever is head
    void *obex = obj->o_inlet ? obj->o_inlet->i_obex : nullptr;
    if (obj->o_inlet)
        obj->o_inlet->i_obex = nullptr;
    kiv_inlet **link = &obj->o_inlet;
    while (*link && *link != r)
        link = &(*link)->i_next;
    if (*link)
        *link = r->i_next;
    r->i_next = nullptr;
    const double x = key(ctx, r);
    link = &obj->o_inlet;
    while (*link && key(ctx, *link) < x)
        link = &(*link)->i_next;
    r->i_next = *link;
    *link = r;
    if (obj->o_inlet)
        obj->o_inlet->i_obex = obex;
}

void outlet_chain_place(kiv_object *obj, kiv_outlet *o, kiv_chain_key key, void *ctx)
{
    kiv_outlet **link = &obj->o_outlet;
    while (*link && *link != o)
        link = &(*link)->next;
    if (*link)
        *link = o->next;
    o->next = nullptr;
    const double x = key(ctx, o);
    link = &obj->o_outlet;
    while (*link && key(ctx, *link) < x)
        link = &(*link)->next;
    o->next = *link;
    *link = o;
}
