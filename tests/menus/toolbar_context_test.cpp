// A toolbar click runs its command in a command context of the user
// interface, and the context that was current before is current again after.
#include "menus_test_util.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_path.h>

#include "ui/menus/interface.h"

#include <filesystem>
#include <fstream>

using namespace menutest;

namespace {

// Loads a one-button toolbar from an interface file, clicks it inside an outer mouse context and
// checks which context the command's target saw. Heard is that target: its method notes the
// context current during the call, and the test compares the notes once the click has returned.
struct Heard {
    kiv_object ob;
    kiv_uint32 kind, variant;
    int calls;
};

void *heard_anything(Heard *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // The values are copied because the context belongs to the click and is over when the test
    // looks.
    if (kiv_eventcontext *c = eventcontext_get()) {
        x->kind = c->kind;
        x->variant = c->variant;
    }
    x->calls++;
    return nullptr;
}

kiv_class *heard_class()
{
    // A local static, so the class is built and registered once.
    static kiv_class *c = [] {
        kiv_class *k = class_new("tbctx_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(heard_anything), "anything", KIV_A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST(ToolbarContext, AClickRunsItsCommandInACommandContext)
{
    start();
    char t[] = "/tmp/kiv_tbctx_XXXXXX";
    const std::string dir = mkdtemp(t);
    short id = 0;
    char name[KIV_FILENAME_MAX];
    // Only the path id of the directory is wanted; "none" merely stands in the file's place and
    // need not exist.
    path_frompotentialpathname((dir + "/none").c_str(), &id, name);
    std::ofstream(dir + "/tbctx.json") << R"({"interface":{
        "commands":[{"message":"tbctx_go","label":"Go","target":"tbctx_receiver"}],
        "toolbars":[{"id":"tbctx_bar","commands":["tbctx_go"]}]}})";
    ASSERT_EQ(jmenu_interface_fromfile("tbctx.json", id), 0);
    kiv_toolbar *bar = toolbar_lookup(gensym("tbctx_bar"));
    ASSERT_NE(bar, nullptr);
    auto *h = static_cast<Heard *>(object_alloc(heard_class()));
    Bound b("tbctx_receiver", h);
    // The variant differs from the expected COMMAND, so a click that opened no context of its own
    // would fail the check.
    kiv_eventcontext *outer = eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_MOUSE, 0, nullptr);
    toolbaritem_click(toolbar_getitem(bar, 0), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(h->calls, 1);
    EXPECT_EQ(h->kind, kiv_uint32(KIV_EVENTCONTEXT_UI));
    EXPECT_EQ(h->variant, kiv_uint32(KIV_EVENTVARIANT_COMMAND));
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    freeobject(h);
    std::filesystem::remove_all(dir);
}
