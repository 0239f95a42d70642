// The frame's message bar: its text from the first notice, a click on the
// message while its sender lives and after it is freed, and "kiv:" links
// sent to the application object.
#include "../patcher/patcher_test_util.h"

#include <kiv/kiv_atom.h>

#include "patcherframe/frame_messagebar.h"

using namespace ptest;

namespace {

// Posts a notice on a patcher, reads the bar's text back, and follows clicks and links to where
// they land. Two recorders take the far end: record_tinge is installed as the tinge seam and fills
// g_tinges, while app_anything answers for the application object and fills g_appmsgs. Both
// vectors outlive a test, so g_tinges is emptied in SetUp and g_appmsgs before each link.
struct Tinge {
    void *view, *sender;
    bool reveal;
};
std::vector<Tinge> g_tinges;

void record_tinge(void *view, void *sender, bool reveal)
{
    g_tinges.push_back({view, sender, reveal});
}

// Stands in for the application object: records each message.
struct App {
    kiv_object ob;
};
std::vector<std::string> g_appmsgs;

// Flattens a message to one line: the selector openpatcher with the symbol lessons and the long 3
// gives "openpatcher lessons 3". Other atom types become "?", so an unexpected one fails the
// comparison instead of vanishing.
void *app_anything(App *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    for (kiv_atom_long i = 0; i < ac; i++) {
        line += " ";
        if (av[i].type == KIV_A_SYM)
            line += av[i].w.s->name;
        else if (av[i].type == KIV_A_LONG)
            line += std::to_string(av[i].w.l);
        else
            line += "?";
    }
    g_appmsgs.push_back(line);
    return nullptr;
}

struct MessageBar : PatcherTest {
    void SetUp() override
    {
        PatcherTest::SetUp();
        g_tinges.clear();
        frame_set_tinge_seam(record_tinge);
    }
    void TearDown() override
    {
        frame_set_tinge_seam(nullptr);
        PatcherTest::TearDown();
    }
};

} // namespace

TEST_F(MessageBar, TheBarShowsTheFirstNoticeAndClicksReachOnlyALiveSender)
{
    View *v = make_view(p);
    Inner *sender = static_cast<Inner *>(object_alloc(inner_class()));
    jpatcher_shownotice(p, sender, "something went wrong", nullptr, 0, "help", "kiv:help", nullptr);
    FrameMessageBarText t = frame_messagebar_text(p);
    EXPECT_EQ(t.message, "something went wrong");
    EXPECT_EQ(t.id, object_classname(sender)->name);
    EXPECT_EQ(t.linktext, "help");
    EXPECT_EQ(t.hyperlink, "kiv:help");

    EXPECT_TRUE(frame_messagebar_click(v, p));
    ASSERT_EQ(g_tinges.size(), 1u);
    EXPECT_EQ(g_tinges[0].view, v);
    EXPECT_EQ(g_tinges[0].sender, sender);
    EXPECT_FALSE(g_tinges[0].reveal);

    // a sender in another patcher is revealed there first
    void *sub = kivtest::new_patcher(p);
    // The test had stored no "#P" before this, and the first click gave reveal false; now the
    // sender's patcher differs from the one v was made for.
    object_obex_store(sender, S("#P"), sub);
    EXPECT_TRUE(frame_messagebar_click(v, p));
    ASSERT_EQ(g_tinges.size(), 2u);
    EXPECT_TRUE(g_tinges[1].reveal);

    // freed while its notice shows: an entry without an id, a click that does nothing
    freeobject(sender);
    // t was filled before the free, so the bar has to be read again.
    t = frame_messagebar_text(p);
    EXPECT_EQ(t.message, "something went wrong");
    EXPECT_TRUE(t.id.empty());
    EXPECT_FALSE(frame_messagebar_click(v, p));
    EXPECT_EQ(g_tinges.size(), 2u);

    jpatcher_dismisserror(p);
    EXPECT_TRUE(frame_messagebar_text(p).message.empty());
    freeobject(sub);
    freeobject(v);
}

TEST_F(MessageBar, KivLinksSendTheirAtomsToTheApplicationObject)
{
    // Static, so the class is registered once per process even if the test is repeated.
    static kiv_class *c = [] {
        kiv_class *k = class_new("frametest_app", nullptr, nullptr, sizeof(App), nullptr, 0);
        class_addmethod(k, kmeth(app_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *app = static_cast<App *>(object_alloc(c));
    kiv_symbol *kiv = S("kiv");
    // The symbol is shared by the whole process: its old value is put back before app is freed, so
    // it never points at freed memory.
    kiv_object *was = kiv->thing;
    kiv->thing = &app->ob;
    struct Case {
        const char *link;
        bool sent;
        const char *got;
    };
    // A link is sent only when the first word after the prefix is a symbol: "kiv:12 open" starts
    // with a number and is refused, as are a blank rest and a "kiv:" further along.
    const Case cases[] = {
        {"kiv:openpatcher lessons 3", true, "openpatcher lessons 3"},
        {"kiv:preferences", true, "preferences"},
        {"kiv:", false, nullptr},
        {"kiv:   ", false, nullptr},
        {"kiv:12", false, nullptr},
        {"kiv:12 open", false, nullptr},
        {"https://example.org/kiv:open", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.link ? k.link : "(null)");
        g_appmsgs.clear();
        EXPECT_EQ(frame_messagebar_link(k.link), k.sent);
        if (k.got)
            EXPECT_EQ(g_appmsgs, std::vector<std::string>{k.got});
        else
            EXPECT_TRUE(g_appmsgs.empty());
    }
    kiv->thing = was;
    freeobject(app);
}
