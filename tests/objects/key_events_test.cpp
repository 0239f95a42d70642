// The program's key events: the event notifier hears each first, then the
// "key" or "keyup" boxes get it right to left with the legacy modifiers;
// the caller's flag keeps the boxes out; the answer says whether boxes of
// that kind exist (checked in a fresh process, since their outlets stay).
#include "objects_support.h"

#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_keyboard.h>
#include <kiv/kiv_notify.h>

#include <cstdlib>
#include <string>

using namespace objtest;

namespace {

// A client of the event notifier: writes "notify key 97 12 2 65".
struct Client {
    kiv_object ob;
};

void *client_notify(Client *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg != S("key") && msg != S("keyup"))
        return nullptr;
    const auto *v = static_cast<const kiv_int32 *>(data);
    std::string t = std::string("notify ") + msg->name;
    for (int i = 0; i < 4; i++)
        t += " " + std::to_string(v[i]);
    log().push_back(t);
    return nullptr;
}

kiv_class *client_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("keyevents_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, kmeth(client_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

struct KeyEvents : ObjectsTest {
    Client *client = nullptr;
    void SetUp() override
    {
        ObjectsTest::SetUp();
        client = static_cast<Client *>(object_alloc(client_class()));
        object_attach_byptr(client, S("##eventnotifier##")->thing);
    }
    void TearDown() override
    {
        object_detach_byptr(client, S("##eventnotifier##")->thing);
        freeobject(client);
    }
};

using KeyEvent = kiv_atom_long (*)(kiv_atom_long, kiv_atom_long, kiv_atom_long, kiv_atom_long);

// What a fresh process sees: 0 until a box of the kind is made, then 1,
// also after the box is gone. Non-zero exit for the first difference.
int answers_in_a_fresh_process(Client *)
{
    log().clear();
    if (kiv_unicodekeydown(97, 0, 0, 65) != 0 || kiv_unicodekeyup(97, 0, 0, 65) != 0)
        return 1;
    if (log() != Lines({"notify key 97 0 0 65", "notify keyup 97 0 0 65"}))
        return 2; // the notifier hears them all the same
    void *down = make_object("key", "");
    if (!down || kiv_unicodekeydown(97, 0, 0, 65) != 1 || kiv_unicodekeyup(97, 0, 0, 65) != 0)
        return 3;
    void *up = make_object("keyup", "");
    if (!up || eventnotifier_keyup(97, 0, 0, 65) != 1)
        return 4;
    freeobject(down);
    freeobject(up);
    return eventnotifier_key(97, 0, 0, 65) == 1 ? 0 : 5;
}

} // namespace

TEST_F(KeyEvents, TheNotifierHearsFirstThenTheBoxesRightToLeft)
{
    Box down("key", "");
    Box up("keyup", "");
    ASSERT_NE(down.x, nullptr);
    ASSERT_NE(up.x, nullptr);
    for (int k = 0; k < 4; k++)
        up.sinks[size_t(k)]->id = 10 + k;
    const struct Case {
        const char *name;
        KeyEvent event;
        kiv_atom_long character, platform, modifiers, code;
        Lines heard;
    } cases[] = {
        {"a press with shift", kiv_unicodekeydown, 97, 12, KIV_MOD_SHIFT, 65,
         {"notify key 97 12 2 65", "3:int 65", "2:int 512", "1:int 12", "0:int 97"}},
        {"the views' name of a press, control", eventnotifier_key, 1, -1, KIV_MOD_COMMAND | KIV_MOD_CONTROL, 65,
         {"notify key 1 -1 5 65", "3:int 65", "2:int 4352", "0:int 1"}},
        {"a release with caps lock and alt, no character", kiv_unicodekeyup, 0, 7, KIV_MOD_CAPSLOCK | KIV_MOD_ALT, 30,
         {"notify keyup 0 7 264 30", "13:int 30", "12:int 3072", "11:int 7"}},
        {"the views' name of a release", eventnotifier_keyup, 122, 0, 0, 90,
         {"notify keyup 122 0 0 90", "13:int 90", "12:int 0", "11:int 0", "10:int 122"}},
        {"the caller's flag: the notifier only", eventnotifier_key, 113, 0, KIV_MOD_CALLER | KIV_MOD_SHIFT, 81,
         {"notify key 113 0 514 81"}},
    };
    for (const Case &c : cases) {
        log().clear();
        EXPECT_EQ(c.event(c.character, c.platform, c.modifiers, c.code), 1) << c.name;
        EXPECT_EQ(log(), c.heard) << c.name;
    }
}

TEST_F(KeyEvents, TheAnswerSaysWhetherKeyBoxesOfThatKindExist)
{
    // re-run in a process of its own: the boxes' outlets outlive the boxes
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(answers_in_a_fresh_process(client)), ::testing::ExitedWithCode(0), "");
}
