// Ports and the port-system messages, and how MIDI objects resolve their
// port and channel and follow the abbreviation letter.
#include "midi_test_util.h"

#include <kiv/kiv_jmouse.h>

#include "graphics/graphics_testing.h"

using namespace miditest;

namespace {

// Two loopback pairs, lettered a and b, offsets 0 and 16.
class Ports : public MidiTest {
protected:
    // Builds the state every test here starts from. Loopback 1 is there once the system has
    // started, and Loopback 2 is added by message in both directions. Autosetup then hands out
    // letters and offsets in port order, so it has to follow the creation of the second pair.
    void SetUp() override
    {
        MidiTest::SetUp();
        sm_atoms("createinport", {sym("Loopback 2"), sym("midi_loopback")});
        sm_atoms("createoutport", {sym("Loopback 2"), sym("midi_loopback")});
        sm("autosetup");
        a_ = inport("Loopback 1");
        b_ = inport("Loopback 2");
        ASSERT_NE(a_, nullptr);
        ASSERT_NE(b_, nullptr);
    }
    // Both point at input ports owned by the port system. Tests never free them, and look up the
    // output port of the same name with outport().
    kiv_midiport *a_ = nullptr;
    kiv_midiport *b_ = nullptr;
};

// Letters are stored as numbers from 1 (a is 1, b is 2), and offsets advance by 16 channels per
// port. Two ports therefore span 2 * 16 = 32 channels.
TEST_F(Ports, AutosetupLettersAndOffsets)
{
    EXPECT_EQ(a_->abbrev, 1);
    EXPECT_EQ(a_->offset, 0);
    EXPECT_EQ(b_->abbrev, 2);
    EXPECT_EQ(b_->offset, 16);
    EXPECT_EQ(outport("Loopback 2")->offset, 16);
    EXPECT_EQ(b_->dynamic, 1);
    EXPECT_EQ(a_->mapping, 1);
    EXPECT_EQ(outport("Loopback 1")->mapping, 0);
    EXPECT_EQ(sysmidi_numinports(), 2);
    EXPECT_EQ(sysmidi_channelcount(1), 32);
}

// In these messages ports are numbered from 0 within their direction, and letter 0 means no
// letter. A refused letter or an unknown direction word leaves the port as it was.
TEST_F(Ports, AbbrevRefusesATakenLetter)
{
    sm("abbrev innum 0 2"); // b is port 1's
    EXPECT_EQ(a_->abbrev, 1);
    sm("abbrev innum 0 1"); // its own letter: refused as well
    EXPECT_EQ(a_->abbrev, 1);
    // Giving up the letter always works.
    sm("abbrev innum 0 0");
    EXPECT_EQ(a_->abbrev, 0);
    sm("abbrev innum 0 3");
    EXPECT_EQ(a_->abbrev, 3);
    // The same settings can be reached by port name or by port number, and the input and output
    // offsets of a pair are independent.
    sm_atoms("portoffset", {sym("innum"), sym("Loopback 2"), num(48)});
    EXPECT_EQ(b_->offset, 48);
    sm("offset outnum 1 32");
    EXPECT_EQ(outport("Loopback 2")->offset, 32);
    sm("abbrev bogus 0 5");
    EXPECT_EQ(a_->abbrev, 3);
}

TEST_F(Ports, AutosetupPastTwentySixGivesNumbersTheListingShowsAsADash)
{
    // Starts at 3 because the fixture already made the first two, which gives 28 input ports in
    // all.
    for (int i = 3; i <= 28; i++) {
        std::string n = "Loopback " + std::to_string(i);
        sm_atoms("createinport", {sym(n.c_str()), sym("midi_loopback")});
    }
    sm("autosetup");
    EXPECT_EQ(inport("Loopback 26")->abbrev, 26);
    EXPECT_EQ(inport("Loopback 27")->abbrev, 27);
    EXPECT_EQ(inport("Loopback 28")->abbrev, 28);
    // Offsets keep growing where letters run out: the 28th port starts at 27 * 16 = 432.
    EXPECT_EQ(inport("Loopback 28")->offset, 27 * 16);
    EXPECT_EQ(sysmidi_letter(26), 'z');
    EXPECT_EQ(sysmidi_letter(27), 0);
    int16_t letter = 0;
    kiv_int32 found = 0;
    // A one-letter name is resolved as an abbreviation: "z" reports found and the letter number
    // 26.
    sysmidi_nametoid(S("z"), 1, &letter, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(letter, 26);
    kivtest::ConsoleMark mark;
    sysmidi_postports();
    EXPECT_TRUE(mark.has(" 27 -- Loopback 27 (midi_loopback) - 0 "));
    EXPECT_TRUE(mark.has(" 2 -- Loopback 2 (midi_loopback) b 0 "));
}

// A failing message only posts its line to the console. Without a driver argument the request goes
// to midi_mme, which refuses dynamic ports, hence the fifth case. Loopback 1 came with the driver
// rather than by message, so it cannot be deleted.
TEST_F(Ports, DynamicPortMessagesAndTheirErrors)
{
    struct Case {
        std::vector<kiv_atom> args;
        const char *sel;
        const char *posted;
    } cases[] = {
        {{}, "createinport", "sysmidi: createinport: missing arguments"},
        {{num(3)}, "createinport", "sysmidi: createinport: bad arguments"},
        {{sym("Loopback 1")}, "createinport", "sysmidi: createinport: port Loopback 1 already exists"},
        {{sym("X"), sym("nodriver")}, "createoutport", "sysmidi: createoutport: no driver nodriver"},
        {{sym("X")}, "createinport", "sysmidi: createinport: midi_mme does not support dynamic port creation"},
        {{sym("nothere")}, "deleteinport", "sysmidi: deleteinport: no port nothere"},
        {{sym("Loopback 1")}, "deleteinport", "sysmidi: deleteinport: port Loopback 1 cannot be deleted"},
    };
    for (Case &c : cases) {
        kivtest::ConsoleMark mark;
        sm_atoms(c.sel, c.args);
        EXPECT_TRUE(mark.has(c.posted)) << c.posted;
    }
    // The refused delete above must have left the port in place.
    EXPECT_NE(inport("Loopback 1"), nullptr);
    sm_atoms("createinport", {sym("MIDI-Loopback"), sym("MIDI_LOOPBACK")}); // driver names ignore case
    EXPECT_NE(inport("MIDI-Loopback"), nullptr);
    sm_atoms("deleteinport", {sym("MIDI-Loopback")});
    EXPECT_EQ(inport("MIDI-Loopback"), nullptr);
}

// Receives "infolist".
struct Info {
    // The memory comes from object_alloc, which runs no C++ constructor, so the string has to be
    // constructed and destroyed by hand.
    kiv_object ob;
    std::string text;
};

// Appends to the text without clearing it, so a second reply would follow directly on the first.
void *info_list(Info *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < ac; i++)
        x->text += (i ? " " : "") + atom_text(av[i]);
    return nullptr;
}

TEST_F(Ports, PortInfoGoesToTheNamedReceiver)
{
    // Static, so that the class is registered once even if the test is repeated in one process.
    static kiv_class *c = test_class("miditest_info", sizeof(Info), {{"infolist", kmeth(info_list), KIV_A_GIMME}});
    auto *r = static_cast<Info *>(object_alloc(c));
    // The string must be constructed before the port system can send "infolist", since the handler
    // appends to it.
    new (&r->text) std::string;
    // The receiver is found through its symbol: the message carries only the name, and the object
    // bound to it gets the reply.
    S("miditest_inforeceiver")->thing = &r->ob;
    sm_atoms("inportinfo", {sym("Loopback 2"), sym("miditest_inforeceiver")});
    // After the port and driver names come the port's id, its letter number 2 and its offset 16.
    EXPECT_EQ(r->text, "Loopback 2 midi_loopback " + std::to_string(b_->id) + " 2 16 1 1 1");
    kivtest::ConsoleMark mark;
    sm_atoms("outportinfo", {sym("nothing"), sym("miditest_inforeceiver")});
    EXPECT_TRUE(mark.has("sysmidi: outportinfo: no port nothing"));
    // Unbound before the object is freed, so that the symbol is not left pointing at released
    // memory.
    S("miditest_inforeceiver")->thing = nullptr;
    r->text.~basic_string();
    freeobject(r);
}

// One row per edge case: the object, a packet on port a or b, what comes out.
struct Resolution {
    const char *cls;
    const char *args;
    char port;
    // The low four bits of the status byte hold the channel counted from 0, so 0x92 is a note-on
    // on channel 3.
    std::vector<unsigned char> bytes;
    std::vector<std::string> out;
};

TEST_F(Ports, PortAndChannelResolution)
{
    // Without a port argument, channels are absolute: port offset + low four bits + 1. For 0x92 on
    // b that is 16 + 2 + 1 = 19, while with port b named the outlet gives 3. An argument of 17 in
    // turn means 17 - 16 = channel 1 of b. Outlets fire from right to left, so the value at outlet
    // 0 comes last.
    const Resolution cases[] = {
        // port b, channel 1: only channel 1 of b; velocity, then pitch
        {"notein", "b 1", 'b', {0x90, 60, 100}, {"1:100", "0:60"}},
        {"notein", "b 1", 'a', {0x90, 60, 100}, {}},
        {"notein", "b 1", 'b', {0x91, 60, 100}, {}},
        // channel 17 without a port: channel 1 of the port with offset 16
        {"notein", "17", 'b', {0x90, 61, 90}, {"1:90", "0:61"}},
        {"notein", "17", 'a', {0x90, 61, 90}, {}},
        // no channel: the absolute channel goes out first
        {"notein", "", 'b', {0x92, 62, 80}, {"2:19", "1:80", "0:62"}},
        {"notein", "b", 'b', {0x92, 62, 80}, {"2:3", "1:80", "0:62"}},
        // a note-off comes out with velocity 0
        {"notein", "", 'a', {0x80, 60, 64}, {"2:1", "1:0", "0:60"}},
        // ctlin 7: controller 7 only, a channel outlet
        {"ctlin", "7", 'a', {0xB0, 7, 99}, {"1:1", "0:99"}},
        {"ctlin", "7", 'a', {0xB0, 8, 99}, {}},
        {"ctlin", "", 'a', {0xB3, 8, 99}, {"2:4", "1:8", "0:99"}},
        {"ctlin", "128 2", 'a', {0xB1, 0, 5}, {"0:5"}},
        {"ctlin", "200 2", 'a', {0xB1, 9, 5}, {"1:9", "0:5"}},
        // polyin: key and channel; with a port, the channel only
        {"polyin", "60 1", 'a', {0xA0, 60, 33}, {"0:33"}},
        {"polyin", "b 2", 'b', {0xA1, 61, 34}, {"1:61", "0:34"}},
        // pgmin counts programs from 1
        {"pgmin", "", 'a', {0xC0, 0}, {"1:1", "0:1"}},
        {"pgmin", "1", 'a', {0xC0, 5}, {"0:6"}},
        {"touchin", "a 1", 'a', {0xD0, 70}, {"0:70"}},
        // bendin gives the most significant seven bits
        {"bendin", "", 'b', {0xE0, 1, 64}, {"1:17", "0:64"}},
        // an out-of-range channel keeps the channel outlet
        {"bendin", "40", 'a', {0xE0, 0, 3}, {"1:1", "0:3"}},
    };
    for (const Resolution &c : cases) {
        // The object lives for one row only, so no earlier object can add events to a later row.
        Obj o(c.cls, c.args);
        ASSERT_NE(o.x, nullptr) << c.cls << " " << c.args;
        events().clear();
        // This only queues the packet. Nothing reaches the object until the scheduler runs on the
        // next line.
        inject(c.port == 'a' ? a_ : b_, c.bytes);
        run(100.0);
        EXPECT_EQ(texts(), c.out) << c.cls << " " << c.args << " on " << c.port;
    }
}

// Fixing a value by argument removes the outlet that would report it: "notein 1" has no channel
// outlet, "polyin 60 1" neither key nor channel. A port letter alone fixes no channel.
TEST_F(Ports, OutletsFollowTheArguments)
{
    const struct {
        const char *cls, *args;
        kiv_atom_long outlets;
    } cases[] = {
        {"ctlin", "7", 2}, {"ctlin", "", 3}, {"notein", "1", 2}, {"notein", "", 3}, {"polyin", "b 1", 2},
        {"polyin", "60 1", 1}, {"pgmin", "1", 1}, {"midiin", "", 1}, {"noteout", "", 0},
    };
    for (const auto &c : cases) {
        Obj o(c.cls, c.args);
        EXPECT_EQ(outlet_count(o.x), c.outlets) << c.cls << " " << c.args;
    }
    kivtest::ConsoleMark mark;
    // The constructor returns null for a float argument. The helper then makes no sinks and frees
    // nothing for the object.
    Obj bad("notein", "1.5");
    EXPECT_EQ(bad.x, nullptr);
    EXPECT_TRUE(mark.has("notein: bad argument"));
}

// The raw bytes a port's loopback brings back.
std::vector<std::string> written(MidiTest &t, const char *cls, const char *args,
                                 const std::vector<std::pair<size_t, std::string>> &in, kiv_scheduler *s)
{
    (void)t;
    // Listeners on both ports show which one the bytes went to. Each has a single outlet with tag
    // 0, so the sinks of b are renamed to 10: "10:144" is a byte that came back on b.
    Obj a("midiin", "a");
    Obj b("midiin", "b");
    for (size_t i = 0; i < b.sinks.size(); i++)
        b.sinks[i]->tag = 10;
    Obj o(cls, args);
    for (const auto &m : in)
        o.in(m.first, m.second);
    // Cleared after the sends and before the run, so only bytes delivered by the scheduler count.
    events().clear();
    // The scheduler is passed in because the fixture's own run() is protected and out of reach for
    // a free function.
    scheduler_run(s, 200.0);
    return texts();
}

// Inlet 0 triggers the output, so velocity or channel go in first. Values are clipped here, where
// midiformat masks them: 200 becomes 127 and -5 becomes 0. Channel 18 is 16 + 2 and gives status
// 208 + 1 on b. Channel 100 lies past the 32 available and ends up on the last one, 144 + 15 on b.
// Programs count from 1, and ctlout without arguments uses controller 1.
TEST_F(Ports, OutputObjectsBuildTheirMessages)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(written(*this, "noteout", "17", {{1, "90"}, {0, "60"}}, sched_), (V{"10:144", "10:60", "10:90"}));
    EXPECT_EQ(written(*this, "noteout", "", {{1, "200"}, {0, "-5"}}, sched_), (V{"0:144", "0:0", "0:127"}));
    EXPECT_EQ(written(*this, "noteout", "b 2", {{0, "61"}}, sched_), (V{"10:145", "10:61", "10:0"}));
    EXPECT_EQ(written(*this, "pgmout", "", {{0, "1"}}, sched_), (V{"0:192", "0:0"}));
    EXPECT_EQ(written(*this, "ctlout", "", {{0, "5"}}, sched_), (V{"0:176", "0:1", "0:5"}));
    EXPECT_EQ(written(*this, "ctlout", "7 3", {{0, "300"}}, sched_), (V{"0:178", "0:7", "0:127"}));
    EXPECT_EQ(written(*this, "polyout", "60 1", {{0, "20"}}, sched_), (V{"0:160", "0:60", "0:20"}));
    EXPECT_EQ(written(*this, "bendout", "", {{0, "64"}}, sched_), (V{"0:224", "0:0", "0:64"}));
    EXPECT_EQ(written(*this, "touchout", "", {{1, "18"}, {0, "9"}}, sched_), (V{"10:209", "10:9"}));
    EXPECT_EQ(written(*this, "noteout", "", {{2, "100"}, {0, "1"}}, sched_), (V{"10:159", "10:1", "10:0"}));
    EXPECT_EQ(written(*this, "midiout", "", {{0, "list 144 60 100"}}, sched_), (V{"0:144", "0:60", "0:100"}));
    // A lone clock byte is expected to bring nothing back through midiin.
    EXPECT_EQ(written(*this, "midiout", "b", {{0, "248"}}, sched_), (V{}));
}

// A binding made by letter is held to the letter, not to the port: taking the letter away unbinds
// the object, and giving it to another port moves the object there. The channel argument survives
// both changes.
TEST_F(Ports, AnObjectBoundByLetterFollowsTheLetter)
{
    Obj in("notein", "b 1");
    ASSERT_EQ(in.m()->port, b_);
    sm("autosetup"); // sends no notices
    EXPECT_EQ(in.m()->port, b_);
    sm("abbrev innum 1 0"); // b loses its letter
    EXPECT_EQ(in.m()->port, nullptr);
    // The events also show that an object without a port still receives, matched by absolute
    // channel.
    inject(b_, {0x90, 60, 1});
    run(10.0);
    // no port now: the absolute channel 17, which is still channel 1 of b
    EXPECT_EQ(texts(), (std::vector<std::string>{"1:1", "0:60"}));
    events().clear();
    sm("abbrev innum 0 0");
    sm("abbrev innum 0 2"); // the letter b now names the first port
    EXPECT_EQ(in.m()->port, a_);
    inject(a_, {0x90, 62, 5});
    // The end time must lie beyond the 10 already reached.
    run(20.0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1:5", "0:62"}));
}

// Three ways to choose a port: "port" with a letter, the bare letter as a message, and the name
// attribute. A choice that matches nothing keeps the current port.
TEST_F(Ports, PortMessageAndTheNameAttribute)
{
    Obj in("notein", "");
    EXPECT_EQ(in.m()->port, nullptr);
    in.send("port b");
    EXPECT_EQ(in.m()->port, b_);
    EXPECT_EQ(in.m()->abbrev, 2);
    in.send("a");
    EXPECT_EQ(in.m()->port, a_);
    in.send("zzz");
    EXPECT_EQ(in.m()->port, a_);
    // Part of a name is enough to find the port. Reading the attribute back gives the full name,
    // not the text that was set.
    EXPECT_EQ(object_attr_setsym(in.x, S("name"), S("back 2")), 0);
    EXPECT_EQ(in.m()->port, b_);
    EXPECT_EQ(object_attr_getsym(in.x, S("name")), S("Loopback 2"));
    object_attr_setsym(in.x, S("name"), S("no such"));
    EXPECT_EQ(in.m()->port, b_);
}

// A leading "!" marks the current port. The indexes given to sysmidi_objectitemchosen are
// positions in this list, counted from 0 and including the separators, so 3 is Loopback 1 and 1 is
// All Devices by Channel.
TEST_F(Ports, MenuItemsAndChoices)
{
    Obj in("notein", "b");
    kiv_atom_long n = 0;
    kiv_symbol **items = nullptr;
    sysmidi_objectenumerate(in.m(), &n, &items);
    ASSERT_EQ(n, 5);
    std::vector<std::string> t;
    for (kiv_atom_long i = 0; i < n; i++)
        t.push_back(items[i]->name);
    // The caller frees the array only. The names are symbols and are not released with it.
    sysmem_freeptr(items);
    EXPECT_EQ(t, (std::vector<std::string>{"-", "All Devices by Channel", "-", "Loopback 1", "!Loopback 2"}));
    sysmidi_objectitemchosen(in.m(), 3);
    EXPECT_EQ(in.m()->port, a_);
    EXPECT_EQ(in.m()->abbrev, 2); // the letter is left as it was
    sysmidi_objectitemchosen(in.m(), 1);
    EXPECT_EQ(in.m()->port, nullptr);
    EXPECT_EQ(in.m()->portid, 0u);
    // midiin has no channel to sort by, so its list lacks All Devices by Channel and the second
    // separator: one separator and two ports make 3.
    Obj raw("midiin", "");
    sm_atoms("portenable", {sym("Loopback 2"), num(0)});
    sysmidi_objectenumerate(raw.m(), &n, &items);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(items[1]->name, "!Loopback 1");
    EXPECT_STREQ(items[2]->name, "Loopback 2 (disabled)");
    sysmem_freeptr(items);
    // A disabled port is labelled as such but can still be chosen.
    sysmidi_objectitemchosen(raw.m(), 2);
    EXPECT_EQ(raw.m()->port, b_);
}

// What the port menu showed, and the item it is answered with.
struct PortMenu {
    std::vector<std::string> texts;
    std::vector<int> ticked;
    kiv_rect area{};
    // Items are counted from 1, and 0 means the menu was dismissed.
    kiv_atom_long answer = 2;
};

// Called in place of showing a menu. It copies what it is given into the PortMenu behind "arg",
// replacing what an earlier menu left, and returns the item to act on.
kiv_atom_long answer_portmenu(const kiv_graphics_test_popup_item *items, int n, const kiv_rect *area, void *arg)
{
    auto *m = static_cast<PortMenu *>(arg);
    m->texts.clear();
    m->ticked.clear();
    for (int i = 0; i < n; i++) {
        m->texts.push_back(items[i].separator ? "-" : items[i].text);
        m->ticked.push_back(items[i].ticked);
    }
    m->area = *area;
    return m->answer;
}

TEST_F(Ports, ThePortMenuAtTheMouseTakesTheChosenPort)
{
    PortMenu seen;
    kiv_graphics_test_popup_answer(answer_portmenu, &seen);
    // Read before the menu opens, because the expected menu areas are relative to the mouse.
    kiv_int32 mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    Obj raw("midiin", "");
    ASSERT_EQ(raw.m()->port, a_);
    object_method(raw.x, S("dblclick"));
    EXPECT_EQ(raw.m()->port, b_) << "item 2";
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"Loopback 1", "Loopback 2"}));
    EXPECT_EQ(seen.ticked, (std::vector<int>{1, 0}));
    // The menu opens 50 pixels left of the mouse and is raised by 12 pixels for each item above
    // the current one, which puts the current port at the mouse's height.
    EXPECT_DOUBLE_EQ(seen.area.x, mx - 50);
    EXPECT_DOUBLE_EQ(seen.area.y, my) << "the current port is the first";
    object_method(raw.x, S("dblclick"));
    EXPECT_DOUBLE_EQ(seen.area.y, my - 12) << "12 pixels for the port before the current one";
    EXPECT_EQ(seen.ticked, (std::vector<int>{0, 1}));
    Obj in("notein", "b");
    seen.answer = 1;
    object_method(in.x, S("dblclick"));
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"All Devices by Channel", "-", "Loopback 1", "Loopback 2"}));
    // Loopback 2 is current, so Loopback 1 adds 12 and All Devices by Channel another 12. The
    // separator adds nothing.
    EXPECT_DOUBLE_EQ(seen.area.y, my - 24) << "12 more with All Devices by Channel";
    EXPECT_EQ(in.m()->port, nullptr) << "All Devices by Channel";
    seen.answer = 0;
    object_method(in.x, S("dblclick"));
    EXPECT_EQ(in.m()->port, nullptr) << "dismissed: nothing changes";
    // The answer function is removed because it holds a pointer to "seen", which ends with this
    // test.
    kiv_graphics_test_popup_answer(nullptr, nullptr);
}

// Uses no fixture, so the port system does not exist here. Counts then fall back to one port and
// 16 channels, and lookups and port creation return null instead of failing. Unique ids are handed
// out even so.
TEST(PortsBeforeSetUp, LookupsAnswerAsBeforeSetUp)
{
    kivtest::ensure_kernel();
    // Also relies on the fixture of any earlier test having shut the system down.
    ASSERT_EQ(sysmidi_getinstance(), nullptr);
    EXPECT_EQ(sysmidi_numinports(), 1);
    EXPECT_EQ(sysmidi_numoutports(), 1);
    EXPECT_EQ(sysmidi_createport(1, 0, S("x"), nullptr, 1, 1), nullptr);
    EXPECT_EQ(sysmidi_nametoport(S("x"), 1), nullptr);
    EXPECT_EQ(sysmidi_channelcount(0), 16);
    // Declarators in one declaration are evaluated from left to right, so b is certain to be the
    // later id.
    kiv_int32 a = sysmidi_uniqueid(), b = sysmidi_uniqueid();
    EXPECT_EQ(b, a + 1);
}

} // namespace

namespace {

// A host's plug interface: it gives the port and is told of new MIDI objects.
struct Plug {
    kiv_object ob;
    // With 1 the host supplies the port, with 2 the object picks its own as if there were no host.
    kiv_atom_long plugcontext;
    kiv_midiport *port;
    // Counts the announcements of input and output objects together.
    int announced;
};

void *plug_announce(Plug *x)
{
    x->announced++;
    return nullptr;
}

// Answers both "midiinport" and "midioutport" with the same port.
void *plug_port(Plug *x)
{
    return x->port;
}

struct Patcher {
    // It needs no data of its own: it only carries the plug interface in its object storage.
    kiv_object ob;
};

// A MIDI object looks for the interface in the patcher it is created in. While the host supplies
// ports, the object announces itself and the host's port wins over the letter argument.
TEST_F(Ports, APlugInterfaceGivesThePort)
{
    static kiv_class *pc = [] {
        kiv_class *k = class_new("miditest_plug", nullptr, nullptr, sizeof(Plug), nullptr, 0);
        for (const char *m : {"announcemidiin", "announcemidiout"})
            class_addmethod(k, kmeth(plug_announce), m, KIV_A_CANT, 0);
        for (const char *m : {"midiinport", "midioutport"})
            class_addmethod(k, kmeth(plug_port), m, KIV_A_CANT, 0);
        // Makes the field readable by name as an attribute at its offset in the struct, so the
        // plain assignments further down change what the attribute reports.
        class_addattr(k, attr_offset_new("plugcontext", S("long"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Plug, plugcontext))));
        class_register(nullptr, k);
        return k;
    }();
    static kiv_class *kc = test_class("miditest_patcher", sizeof(Patcher), {});
    auto *plug = static_cast<Plug *>(object_alloc(pc));
    auto *patcher = static_cast<Patcher *>(object_alloc(kc));
    // Stored with the no-free flag, so freeing the patcher leaves the plug alone and the test
    // frees it itself.
    ASSERT_EQ(object_obex_storeflags(patcher, S("##pluginterface##"), plug, KIV_HT_NOFREE), 0);
    plug->plugcontext = 1;
    plug->port = b_;
    // Names the patcher that new objects belong to, so it has to be bound before either object is
    // built.
    S("#P")->thing = &patcher->ob;
    {
        // The inner block destroys this object before the context changes, so each half of the
        // test sees one object only.
        Obj in("notein", "a 1");
        EXPECT_EQ(plug->announced, 1);
        EXPECT_EQ(in.m()->plug, plug);
        EXPECT_EQ(in.m()->port, b_); // the host's port, not a
        inject(b_, {0x90, 60, 3});
        run(5.0);
        EXPECT_FALSE(events().empty());
    }
    plug->plugcontext = 2; // the host leaves the ports to us
    {
        Obj in("notein", "a 1");
        // Still 1 from the first half: this object did not announce itself.
        EXPECT_EQ(plug->announced, 1);
        EXPECT_EQ(in.m()->plug, nullptr);
        EXPECT_EQ(in.m()->port, a_);
    }
    // The symbol is cleared first, then the patcher goes before the plug it still refers to.
    S("#P")->thing = nullptr;
    freeobject(patcher);
    freeobject(plug);
}

} // namespace

namespace {

// The number stands for a block of 16 channels: 1 looks for the port with offset 1 * 16 = 16, and
// no argument acts as 0.
TEST_F(Ports, MidiinFallsBackToThePortOfItsNumber)
{
    Obj one("midiin", "1");
    EXPECT_EQ(one.m()->port, b_); // offset 16
    Obj zero("midiin", "");
    EXPECT_EQ(zero.m()->port, a_);
    // 2000000000 * 16 does not fit in 32 bits. The result expected is no port, not some port
    // reached by a wrapped offset.
    Obj far("midiin", "2000000000");
    EXPECT_EQ(far.m()->port, nullptr);
    Obj sysex("sysexin", "");
    EXPECT_EQ(sysex.m()->port, nullptr); // no such fallback
}

} // namespace
