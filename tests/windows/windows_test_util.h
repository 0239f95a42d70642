// Helpers of the window tests: a recording stand-in for a window's owner
// (its style attributes, a "close" that records and may refuse, an
// "active" flag and a command target), a recording content object (title,
// dirty, file path, the frame it gives, the messages it gets), and the
// interface file's menus loaded once.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "ui/menus/interface.h"
#include "ui/windows/menubar.h"
#include "ui/windows/windows_testing.h"

#include <string>
#include <vector>

namespace wintest {

// gensym hands back one symbol for one spelling, so symbols made here can be compared by address.
inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Owner {
    // The object header comes first, and the attributes find the fields after it by their byte
    // offset from the start of the struct.
    kiv_object ob;
    // Each flag has a row in the table of owner_class that publishes it as a "long" attribute; a
    // new flag needs a row there too, or it cannot be reached by name.
    kiv_int32 floating, hastitlebar, haszoom, hasclose, hasminimize, ishud, hasmenu, active;
    void *commandtarget;
    // A pointer, because object_alloc gets only a size and runs no C++ constructor: make_owner
    // creates the vector and owner_free deletes it.
    std::vector<std::string> *log;
    void *window; // the test's window, closed by "close"
};

struct View {
    kiv_object ob;
    kiv_symbol *title;
    kiv_int32 dirty;
    kiv_symbol *filepath;
    // Made by make_view but not freed by view_free; the Window destructor frees it after the view.
    void *frame;
    std::vector<std::string> *log;
};

// Only logs the call and leaves the window standing, so that the Window destructor is the one
// place that frees it.
inline void *owner_close(Owner *o)
{
    o->log->push_back("close");
    return nullptr;
}

inline void *owner_activate(Owner *o, kiv_atom_long on)
{
    o->log->push_back("activate " + std::to_string(on));
    return nullptr;
}

// Logs the selector alone; the arguments are dropped, so a test can check which message came but
// not what it carried.
inline void *owner_anything(Owner *o, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    o->log->push_back(s->name);
    return nullptr;
}

inline void owner_free(Owner *o)
{
    delete o->log;
}

// Registered under both "getcomponent" and "getframecomponent", so either question yields the same
// frame. The out pointer is written unchecked and must be valid.
inline void *view_getcomponent(View *v, void **out)
{
    *out = v->frame;
    return nullptr;
}

inline void *view_recreate_invis(View *v)
{
    v->log->push_back("recreate_invis");
    return nullptr;
}

inline void *view_recreate_vis(View *v)
{
    v->log->push_back("recreate_vis");
    return nullptr;
}

// Logs the message name and not the first symbol. It shares one log with the recreate methods, so
// a test can check the order in which they came.
inline void *view_notify(View *v, kiv_symbol *s, kiv_symbol *msg, void *, void *)
{
    (void)s;
    v->log->push_back(msg->name);
    return nullptr;
}

inline void view_free(View *v)
{
    delete v->log;
}

inline kiv_class *owner_class()
{
    // A static local set by a lambda: the class is built and registered on the first call, and
    // later calls return the same pointer.
    static kiv_class *c = [] {
        kiv_class *k = class_new("wintest_owner", nullptr, kmeth(owner_free), sizeof(Owner), nullptr, 0);
        const struct {
            const char *name;
            size_t offset;
        } longs[] = {{"floating", offsetof(Owner, floating)},       {"hastitlebar", offsetof(Owner, hastitlebar)},
                     {"haszoom", offsetof(Owner, haszoom)},         {"hasclose", offsetof(Owner, hasclose)},
                     {"hasminimize", offsetof(Owner, hasminimize)}, {"ishud", offsetof(Owner, ishud)},
                     {"hasmenu", offsetof(Owner, hasmenu)},         {"active", offsetof(Owner, active)}};
        for (const auto &l : longs)
            class_addattr(k, attr_offset_new(l.name, S("long"), 0, nullptr, nullptr, kiv_uint32(l.offset)));
        class_addattr(k, attr_offset_new("commandtarget", S("object"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Owner, commandtarget))));
        // The flag has to match the function: the KIV_A_CANT methods have C parameters of their
        // own, while the KIV_A_GIMME one takes a selector, a count and atoms.
        class_addmethod(k, kmeth(owner_close), "close", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_activate), "activate", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

inline kiv_class *view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wintest_view", nullptr, kmeth(view_free), sizeof(View), nullptr, 0);
        class_addattr(k, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr, offsetof(View, title)));
        class_addattr(k, attr_offset_new("dirty", S("long"), 0, nullptr, nullptr, offsetof(View, dirty)));
        class_addattr(k, attr_offset_new("filepath", S("symbol"), 0, nullptr, nullptr, offsetof(View, filepath)));
        class_addmethod(k, kmeth(view_getcomponent), "getcomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_getcomponent), "getframecomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_recreate_invis), "recreate_invis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_recreate_vis), "recreate_vis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

inline Owner *make_owner()
{
    auto *o = static_cast<Owner *>(object_alloc(owner_class()));
    // Turns on the title bar, zoom, close, minimize and menu flags. The other fields stay as
    // object_alloc left them.
    o->hastitlebar = o->haszoom = o->hasclose = o->hasminimize = o->hasmenu = 1;
    // The methods use the log without a null check, so it has to exist before the first message
    // reaches the owner.
    o->log = new std::vector<std::string>;
    return o;
}

// A content object with a frame of the given bars (top, left, bottom, right).
inline View *make_view(const char *title = "", int top = 0, int left = 0, int bottom = 0, int right = 0)
{
    auto *v = static_cast<View *>(object_alloc(view_class()));
    v->title = S(title);
    v->filepath = S("");
    v->frame = kiv_windows_test_frame_new(top, left, bottom, right);
    v->log = new std::vector<std::string>;
    return v;
}

// One window with its owner and content, freed in order.
struct Window {
    // Members are initialised in the order they are declared, and the window is made from owner
    // and view, so w has to stay below both.
    Owner *owner;
    View *view;
    void *w;
    // An owner passed in can have its flags set before the window is made. Window takes it over
    // and frees it, so the caller must not. The toolbar number becomes the top bar of the frame.
    explicit Window(const char *title = "", int toolbar = 0, Owner *o = nullptr)
        : owner(o ? o : make_owner()), view(make_view(title, toolbar, 0, 0, 0)),
          w(kiv_windows_test_window_new(owner, view))
    {
        owner->window = w;
    }
    ~Window()
    {
        kiv_windows_test_window_free(w);
        // The frame pointer is stored inside the view, so it is copied out before the view is
        // freed. The window goes first, since it was built on both objects, and the frame goes
        // last.
        void *frame = view->frame;
        object_free(view);
        object_free(owner);
        kiv_windows_test_frame_free(frame);
    }
    // A copy would hold the same pointers and free them a second time.
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    std::vector<int> bounds() const
    {
        // The call fills four ints through the bare pointer, so the vector must have its four
        // slots beforehand.
        std::vector<int> r(4);
        kiv_windows_test_window_bounds(w, r.data());
        return r;
    }
    std::vector<int> content() const
    {
        std::vector<int> r(4);
        kiv_windows_test_window_content_bounds(w, r.data());
        return r;
    }
    std::string title() const
    {
        // Starts as an empty string, so the result is still terminated if the call writes nothing.
        char t[256] = "";
        kiv_windows_test_window_title(w, t, sizeof t);
        return t;
    }
};

// The interface file's commands, menus and menu bar, read once.
inline void load_interface()
{
    static bool done = false;
    kivtest::ensure_kernel();
    if (done)
        return;
    // Set before the loading starts, so a failed load is reported once and not tried again by
    // later tests. A failing ASSERT leaves only this function, which is why it returns void.
    done = true;
    jmenu_init();
    short folder = 0;
    char name[KIV_FILENAME_MAX] = "";
    ASSERT_EQ(path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name), 0);
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", folder), 0);
}

} // namespace wintest

namespace wintest {

// A receiver bound to a name: answers "updatecommand" with its switch and
// records every message it gets.
struct Receiver {
    // Must stay the first member: test_command casts the Receiver pointer to a kiv_object pointer.
    kiv_object ob;
    kiv_atom_long enabled;
    std::vector<std::string> *log;
    void *owner; // the menus' current owner when a message came
};

// The switch travels back as a pointer-sized number, so enabled = 1 returns the pointer value 1,
// which must not be dereferenced. A query for the test command is logged as "updatecommand
// wintest_do".
inline void *receiver_update(Receiver *r, kiv_symbol *name, kiv_atom_long *)
{
    r->log->push_back(std::string("updatecommand ") + name->name);
    return reinterpret_cast<void *>(r->enabled);
}

inline void *receiver_anything(Receiver *r, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    r->log->push_back(s->name);
    // Asked while the message is being handled, and overwritten by each later one; "updatecommand"
    // leaves it alone.
    r->owner = jmenu_getcurrentowner();
    return nullptr;
}

inline kiv_class *receiver_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wintest_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, kmeth(receiver_update), "updatecommand", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(receiver_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A command "wintest_do" (Ctrl+J) sent to the receiver bound to
// "wintest_rcv", an item of the File menu; made once.
struct TestCommand {
    Receiver *receiver;
    kiv_int32 id;
};

inline TestCommand &test_command()
{
    static TestCommand t = [] {
        // Comes first because the "file" menu looked up below is only there once the interface
        // file has been read.
        load_interface();
        auto *r = static_cast<Receiver *>(object_alloc(receiver_class()));
        r->enabled = 1;
        r->log = new std::vector<std::string>;
        // Binds the receiver to its name, which is how a command that targets the symbol
        // "wintest_rcv" can find it.
        S("wintest_rcv")->thing = reinterpret_cast<kiv_object *>(r);
        kiv_jcommand *c = jcommand_new(S("wintest_do"), S("Do It"), S("wintest_rcv"), nullptr, nullptr, nullptr,
                                       nullptr, S("Ctrl+J"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, 0, nullptr);
        kiv_jmenuitem *item = jmenu_addcommand(jmenu_lookup(S("file")), c);
        // Runs after the command has been added, so that its Ctrl+J is among the accelerators
        // built.
        jcommand_buildaccelerators();
        return TestCommand{r, jmenu_item_getid(item)};
    }();
    return t;
}

// The enabled state of an id in the bar menu at an index (-1: not there).
inline int enabled_in_menu(int index, int id)
{
    int ids[64], en[64];
    const int n = kiv_windows_test_model_menu(index, ids, en, 64);
    // The count may be larger than the arrays, so the loop also stops at 64; an id beyond the
    // first 64 items gives -1.
    for (int i = 0; i < n && i < 64; i++)
        if (ids[i] == id)
            return en[i];
    return -1;
}

} // namespace wintest
