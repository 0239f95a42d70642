// Assistance and description texts: the prefix, the class's text after it,
// the cold flag, the default texts per pin kind, the message list, the
// bound of every text, and the descriptions of subpatchers and placeholders.
#include "box_test_util.h"

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>

#include "boxes/box_assist.h"

#include <cstring>
#include <string>

using namespace btest;

namespace {

// "atest_talk": its own "assist" (inlet 1 cold), two inlets, an int outlet
// and a signal outlet.
struct Talk {
    // Serves all three test classes, which differ only in their registered methods. Each class is
    // told where obex lies through class_obexoffset_set.
    kiv_object ob;
    void *obex;
};

std::string &talk_text()
{
    // Static, so the text outlives a test. Tests change it through the returned reference, and the
    // fixture's SetUp puts it back.
    static std::string t = "says hello";
    return t;
}

void *talk_assist(Talk *, void *, kiv_atom_long, kiv_atom_long, char *s)
{
    // writes what it has, as a class does, up to the stated size
    std::snprintf(s, kAssistMax, "%s", talk_text().c_str());
    return nullptr;
}

// Marks only inlet 1 as cold and writes 0 for the others, so a caller's old value never remains.
void *talk_inletinfo(Talk *, void *, kiv_atom_long index, char *cold)
{
    *cold = index == 1 ? 1 : 0;
    return nullptr;
}

// Takes the address of the global because the constructors are handed to class_new before the
// class pointer has been assigned; it is read only when a box is made. The order of the appends
// fixes the pin indices the tests use: outlet 0 has no type, outlet 1 is the signal.
void *plain_new(kiv_class **c)
{
    auto *x = static_cast<Talk *>(object_alloc(*c));
    inlet_append(x, nullptr, S("float"), nullptr);
    outlet_append(x, nullptr, nullptr);
    outlet_append(x, nullptr, S("signal"));
    return x;
}

kiv_class *g_talk = nullptr, *g_quiet = nullptr, *g_long = nullptr;

void *talk_new()
{
    return plain_new(&g_talk);
}

void *quiet_new()
{
    return plain_new(&g_quiet);
}

void *long_new()
{
    return plain_new(&g_long);
}

// Does no work: the message list needs only the names it is registered under.
void *nothing(Talk *)
{
    return nullptr;
}

void classes()
{
    // A static initialiser runs once per process, so the SetUp of each test can call this without
    // registering the classes again.
    static bool made = [] {
        g_talk = class_new("atest_talk", kmeth(talk_new), nullptr, sizeof(Talk), nullptr, 0);
        class_obexoffset_set(g_talk, offsetof(Talk, obex));
        class_addmethod(g_talk, kmeth(talk_assist), "assist", KIV_A_CANT, 0);
        class_addmethod(g_talk, kmeth(talk_inletinfo), "inletinfo", KIV_A_CANT, 0);
        class_register(S("box"), g_talk);
        // no "assist": the default texts, with its messages listed
        g_quiet = class_new("atest_quiet", kmeth(quiet_new), nullptr, sizeof(Talk), nullptr, 0);
        class_obexoffset_set(g_quiet, offsetof(Talk, obex));
        // Three names are hidden ones, mixed in among the rest. Of the five left, the expected
        // list shows bang, int, float and list, and ends in dots in place of "set".
        for (const char *m : {"preset", "in1", "bang", "ft2", "int", "float", "list", "set"})
            class_addmethod(g_quiet, kmeth(nothing), m, 0);
        class_register(S("box"), g_quiet);
        return true;
    }();
    (void)made;
}

std::string assist(kiv_jbox *b, kiv_atom_long kind, kiv_atom_long index, char *cold = nullptr)
{
    char text[kAssistMax];
    // The filler makes a text that was never written differ from an empty one, which matters for
    // the row that expects "".
    std::memset(text, 'x', sizeof text);
    jbox_getassisttext(b, kind, index, text, cold, jbox_get_object(b));
    return text;
}

// Walks the text one character at a time. The lead byte gives the length n: 0xC3 >> 5 is 6, so two
// bytes. A stray continuation byte gives 0 and fails, as does a character whose last bytes are
// missing at the end of the text.
bool valid_utf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

struct Assist : BoxTest {
    void SetUp() override
    {
        BoxTest::SetUp();
        classes();
        // One test leaves an 800-byte text behind in the static string; without this line, the
        // result of the others would depend on their order.
        talk_text() = "says hello";
    }
};

} // namespace

TEST_F(Assist, ThePrefixNamesTheBoxBeforeTheClasssText)
{
    kiv_jbox *b = newobj(p, "atest_talk");
    EXPECT_EQ(jbox_getdescription(b), S("atest_talk"));
    EXPECT_EQ(assist(b, kAssistOutlet, 0), "atest_talk: says hello");
    jbox_setvarname(b, S("m1"));
    EXPECT_EQ(assist(b, kAssistOutlet, 0), "atest_talk (m1): says hello");
    // 5 is neither of the expected values, so a flag that was left unwritten cannot pass for an
    // answer.
    char cold = 5;
    assist(b, kAssistInlet, 1, &cold);
    EXPECT_EQ(cold, 1);
    assist(b, kAssistInlet, 0, &cold);
    EXPECT_EQ(cold, 0);
    char prefix[kAssistMax];
    jbox_assistprefix(prefix, b);
    EXPECT_STREQ(prefix, "atest_talk (m1): ");
}

TEST_F(Assist, DefaultTextsPerPinKind)
{
    kiv_jbox *b = newobj(p, "atest_quiet");
    struct Row {
        kiv_atom_long kind, index;
        const char *text;
    } rows[] = {
        {kAssistInlet, 0, "atest_quiet inlet 1 (bang,int,float,list...)"},
        {kAssistInlet, 1, "atest_quiet inlet 2 (float)"},
        {kAssistInlet, 7, "atest_quiet inlet 8 "},
        {kAssistOutlet, 0, "atest_quiet outlet 1 "},
        {kAssistOutlet, 1, "atest_quiet outlet 2 (signal)"},
        {3, 0, ""},
    };
    // Indices count from 0 and the texts from 1, so index 7 reads "inlet 8", though the box has
    // only two inlets. The space before the bracket stays when there is nothing to put in
    // brackets.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char cold = 5;
        EXPECT_EQ(assist(b, r.kind, r.index, &cold), r.text);
        // This class has no "inletinfo", yet the flag must still be set to 0 for inlets. For other
        // kinds its value is not checked.
        if (r.kind == kAssistInlet) {
            EXPECT_EQ(cold, 0);
        }
    }
    jbox_setvarname(b, S("q1"));
    EXPECT_EQ(assist(b, kAssistInlet, 0), "atest_quiet (q1) inlet 1 (bang,int,float,list...)");
}

TEST_F(Assist, TheMessageListLeavesOutNumberedInletsAndPreset)
{
    struct Row {
        const char *name;
        kiv_atom_long hidden;
    } rows[] = {{"preset", 1}, {"in1", 1}, {"ft22", 1}, {"in", 0}, {"inx", 0}, {"int", 0}, {"ft", 0}, {"float", 0}};
    // Hidden are "preset" and names made of "in" or "ft" plus digits. The bare "in" and "ft" stay
    // visible, as do "int", "inx" and "float", which merely begin alike.
    for (const Row &r : rows)
        EXPECT_EQ(messagename_ishidden(S(r.name)), r.hidden) << r.name;
    kiv_jbox *b = newobj(p, "atest_quiet");
    char text[kAssistMax];
    EXPECT_EQ(object_describemessages(jbox_get_object(b), text), 1);
    EXPECT_STREQ(text, "(bang,int,float,list...)");
    // The buffer still holds the list from the call before, so the empty string shows that it is
    // cleared when there is nothing to describe.
    EXPECT_EQ(object_describemessages(p, text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Assist, ALongDescriptionWithAClassTextIsCutBetweenCharacters)
{
    // Each character takes two bytes, so the name has 200 bytes and a cut at an odd place would
    // split a character.
    std::string name;
    for (int i = 0; i < 100; i++)
        name += "\xc3\xa9"; // é
    if (!g_long) {
        g_long = class_new(name.c_str(), kmeth(long_new), nullptr, sizeof(Talk), nullptr, 0);
        class_obexoffset_set(g_long, offsetof(Talk, obex));
        class_addmethod(g_long, kmeth(talk_assist), "assist", KIV_A_CANT, 0);
        class_register(S("box"), g_long);
    }
    // 511 is odd, so the class's own text already ends in half a character, which must not reach
    // the result.
    talk_text() = name + name + name + name; // 800 bytes: the class writes 511 of them
    kiv_jbox *b = newobj(p, name.c_str());
    ASSERT_STREQ(jbox_getdescription(b)->name, name.c_str());
    jbox_setvarname(b, S("long"));
    for (kiv_atom_long kind : {kAssistOutlet, kAssistInlet}) {
        const std::string text = assist(b, kind, 0);
        EXPECT_LE(text.size(), kAssistMax - 1);
        // Prefix and text fill the buffer. The prefix takes 200 + 9 bytes, which leaves 302 of the
        // 511, or 151 whole characters. The lower bound lets a clean cut give up one byte, but no
        // more.
        EXPECT_GE(text.size(), kAssistMax - 2);
        EXPECT_TRUE(valid_utf8(text));
        EXPECT_EQ(text.rfind(name + " (long): ", 0), 0u);
    }
    char def[kAssistMax];
    jbox_defaultassist(b, kAssistInlet, 3, def);
    EXPECT_TRUE(valid_utf8(def));
}

TEST_F(Assist, DescriptionsOfSubpatchersAndPlaceholders)
{
    kiv_jbox *sub = newobj(p, "p voice");
    EXPECT_STREQ(jbox_getdescription(sub)->name, "patcher - voice");
    // Symbols are compared by pointer here, so the attribute must return the very symbol that the
    // function does.
    EXPECT_EQ(object_attr_getsym(sub, S("description")), jbox_getdescription(sub));
    // No class has this name. The description keeps the first word and drops the arguments.
    kiv_jbox *bogus = newobj(p, "atest_nosuchclass 1 2");
    EXPECT_STREQ(jbox_getdescription(bogus)->name, "atest_nosuchclass");
}
