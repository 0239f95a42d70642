// Named connections: the record of name N is the thing of the symbol
// "N.connect" (N cut to 246 characters) while it is an object of the class
// "connection". A record lives while its server or any client is attached.
#include <kiv/kiv_class.h>
#include <kiv/kiv_connection.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <mutex>
#include <string>

namespace {

struct Record {
    kiv_object ob;
    kiv_symbol *name;
    void *server;
    void *first;
    kiv_connection_nextfn next;
};

constexpr size_t kMaxName = 246;

kiv_class *g_class = nullptr;
std::once_flag g_once;

void connection_initclass();

void *connection_free(Record *r)
{
    if (r->name && r->name->thing == &r->ob)
        r->name->thing = nullptr;
    return nullptr;
}

kiv_symbol *connection_getsymbol(kiv_symbol *name)
{
    std::string n = name && name->name ? name->name : "";
    if (n.size() > kMaxName)
        n.resize(kMaxName);
    return gensym((n + ".connect").c_str());
}

Record *find_record(kiv_symbol *name)
{
    kiv_object *t = connection_getsymbol(name)->thing;
    if (!t || !g_class || object_isnogood(t) || object_class(t) != g_class)
        return nullptr;
    return reinterpret_cast<Record *>(t);
}

Record *connection_new(kiv_symbol *bound)
{
    connection_initclass();
    auto *r = static_cast<Record *>(object_alloc(g_class));
    if (!r)
        return nullptr;
    r->name = bound;
    r->server = r->first = nullptr;
    r->next = nullptr;
    bound->thing = &r->ob;
    return r;
}

void connection_notify(Record *r, kiv_symbol *selector, void *arg)
{
    if (!r->next)
        return;
    for (void *c = r->first; c;) {
        if (object_isnogood(c)) {
            post_bug("getfn (%s): corrupt object", selector->name);
        } else if (kiv_method m = zgetfn(c, selector)) {
            m(c, r->server, arg);
        } else {
            object_error(c, "doesn't understand \"%s\"", selector->name);
        }
        void **link = nullptr;
        c = r->next(c, &link);
    }
}

void connection_addclient(Record *r, void *client)
{
    // the new client ends the chain: a link left over from an earlier
    // attachment would otherwise close it into a ring
    void **own = nullptr;
    r->next(client, &own);
    if (own)
        *own = nullptr;
    if (!r->first) {
        r->first = client;
        return;
    }
    void *c = r->first;
    for (;;) {
        void **link = nullptr;
        void *n = r->next(c, &link);
        if (!n) {
            if (link)
                *link = client;
            return;
        }
        c = n;
    }
}

void connection_removeclient(Record *r, void *client)
{
    if (!r->next) {
        if (r->first == client)
            r->first = nullptr;
        return;
    }
    void **ownlink = nullptr;
    void *after = r->next(client, &ownlink);
    if (r->first == client) {
        r->first = after;
        return;
    }
    for (void *c = r->first; c;) {
        void **link = nullptr;
        void *n = r->next(c, &link);
        if (n == client) {
            if (link)
                *link = after;
            return;
        }
        c = n;
    }
}

// Moving the system pointer belongs to the toolkit's desktop; without a
// desktop there is nothing to move.
void move_pointer_seam(int, int)
{
}

} // namespace

extern "C" KIV_EXPORT void *connection_client(void *client, kiv_symbol *name, kiv_symbol *servername,
                                              kiv_connection_nextfn next)
{
    if (!client || !name)
        return nullptr;
    Record *r = find_record(name);
    if (r && r->server) {
        kiv_symbol *cls = object_classname(r->server);
        if (!cls)
            cls = gensym("");
        if (cls != servername)
            return KIV_CONNECTION_MISMATCH;
    }
    if (!r)
        r = connection_new(connection_getsymbol(name));
    if (!r)
        return nullptr;
    r->next = next;
    if (r->next)
        connection_addclient(r, client);
    else if (!r->first)
        r->first = client;
    return r->server;
}

extern "C" KIV_EXPORT void connection_server(void *server, kiv_symbol *name)
{
    if (!name)
        return;
    Record *r = find_record(name);
    if (!r) {
        if ((r = connection_new(connection_getsymbol(name))))
            r->server = server;
        return;
    }
    if (r->server)
        connection_notify(r, gensym("freeserver"), nullptr);
    r->server = server;
    connection_notify(r, gensym("newserver"), nullptr);
}

extern "C" KIV_EXPORT void connection_send(void *server, kiv_symbol *name, kiv_symbol *selector, void *arg)
{
    Record *r = name ? find_record(name) : nullptr;
    if (!r || !selector || !server || r->server != server)
        return;
    connection_notify(r, selector, arg);
}

extern "C" KIV_EXPORT void connection_delete(void *object, kiv_symbol *name)
{
    Record *r = name ? find_record(name) : nullptr;
    if (!r || !object)
        return;
    if (object != r->server) {
        connection_removeclient(r, object);
        return;
    }
    if (r->first) {
        connection_notify(r, gensym("freeserver"), nullptr);
        r->server = nullptr;
    } else {
        object_free(r);
    }
}

extern "C" KIV_EXPORT void movecursor(kiv_int32 packed)
{
    const auto x = int(int16_t(uint32_t(packed) >> 16)), y = int(int16_t(uint32_t(packed) & 0xFFFF));
    move_pointer_seam(x, y);
}

extern "C" KIV_EXPORT void wind_setcursor(kiv_int32 cursor)
{
    static const char *const kNames[] = {"arrow", "wait",  "edit",     "hand",        "cross",
                                         "pencil", "blank", "fourgrow", "twogrow", "diaggrow"};
    if (cursor >= 1 && cursor <= 10)
        post_bug("%scursor: not supported", kNames[cursor - 1]);
}

namespace {

// Defines the class "connection" (not registered: records are made here only).
void connection_initclass()
{
    std::call_once(g_once, [] {
        g_class = class_new("connection", nullptr, reinterpret_cast<kiv_method>(connection_free), sizeof(Record),
                            nullptr, 0);
    });
}

} // namespace
