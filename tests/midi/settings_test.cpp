// Loading the driver modules at start-up and the settings files written at
// shutdown and read back at the next start.
#include "midi_test_util.h"

#include <kiv/kiv_midiio.h>

using namespace miditest;

namespace {

using Settings = MidiTest;

// Each driver has its own settings file, named "midi@" plus the driver's name plus ".txt".
std::string loopback_file(const fs::path &folder)
{
    return read_file(folder / "midi@midi_loopback.txt");
}

// Sets every kind of saved state through messages, stops so that the file is written, checks the
// text, then starts again and checks that the ports and the driver behave as they were left. Text
// and behaviour are both checked, so an error in writing is told apart from an error in reading.
TEST_F(Settings, RoundTripOfLettersOffsetsSwitchesAndADynamicPort)
{
    sm_atoms("createinport", {sym("My Port"), sym("midi_loopback")});
    sm_atoms("createoutport", {sym("My Port"), sym("midi_loopback")});
    sm_atoms("portabbrev", {sym("innum"), sym("Loopback 1"), num(3)});
    sm_atoms("portoffset", {sym("innum"), sym("Loopback 1"), num(32)});
    sm_atoms("portenable", {sym("Loopback 1"), num(0)});
    sm_atoms("mappingenable", {sym("Loopback 1"), num(0)});
    // "My Port" exists once as an input and once as an output. The letter goes to the input and
    // the offset to the output, so the file has to keep the two apart by innum and outnum.
    sm_atoms("portabbrev", {sym("innum"), sym("My Port"), num(5)});
    sm_atoms("portoffset", {sym("outnum"), sym("My Port"), num(48)});
    sm("driver thru 0");
    stop();
    const std::string text = loopback_file(settings());
    // Whole messages with their closing semicolon, but without line ends. The switches were turned
    // off for the input only, so "Loopback 1" appears with 0 0 as an input and still with 1 1 as
    // an output.
    const char *lines[] = {
        "kiv midi driverselect \"\";",
        "#SM portabbrev innum \"Loopback 1\" 3;",
        "#SM portoffset innum \"Loopback 1\" 32;",
        "#SM portenable \"Loopback 1\" 0 0;",
        "#SM mappingenable \"Loopback 1\" 0 0;",
        "#SM createinport \"My Port\" midi_loopback;",
        "#SM portabbrev innum \"My Port\" 5;",
        "#SM portabbrev outnum \"Loopback 1\" 0;",
        "#SM portenable \"Loopback 1\" 1 1;",
        "#SM createoutport \"My Port\" midi_loopback;",
        "#SM portoffset outnum \"My Port\" 48;",
        "#MD thru 0;",
    };
    // Presence must be checked before the order below: a missing "#MD" would make find return
    // npos, the largest value, and the comparison would still hold.
    for (const char *l : lines)
        EXPECT_NE(text.find(l), std::string::npos) << l << "\n" << text;
    // find gives the first occurrence, so this compares where each group of lines begins.
    EXPECT_LT(text.find("createinport"), text.find("createoutport")); // inputs first
    EXPECT_LT(text.find("createoutport"), text.find("#MD"));          // the driver's lines last
    for (const auto &e : fs::directory_iterator(settings())) // written by rename: no temporary left
        EXPECT_EQ(e.path().extension(), ".txt") << e.path();

    // The second start reads the file that stop wrote. Port pointers are looked up again from here
    // on, as the ports are made anew.
    start(KIV_MIDIDRIVERS_DIR);
    kiv_midiport *one = inport("Loopback 1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->abbrev, 3);
    EXPECT_EQ(one->offset, 32);
    EXPECT_EQ(one->enabled, 0);
    EXPECT_EQ(one->mapping, 0);
    kiv_midiport *mine = inport("My Port");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->dynamic, 1);
    EXPECT_EQ(mine->abbrev, 5);
    ASSERT_NE(outport("My Port"), nullptr);
    EXPECT_EQ(outport("My Port")->offset, 48);
    // the driver's own setting came back: its output goes nowhere
    Obj raw("midiin", "");
    kiv_atom name = sym("My Port");
    typedmess(raw.x, S("port"), 1, &name);
    Obj out("midiout", "");
    typedmess(out.x, S("port"), 1, &name);
    // The number goes out through the output "My Port" and would come back at the input of the
    // same name. With thru still 0 from the file, nothing may arrive by time 5; once thru is 1,
    // the same number arrives.
    out.in(0, "144");
    run(5.0);
    EXPECT_TRUE(events().empty());
    sm("driver thru 1");
    out.in(0, "144");
    run(6.0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0:144"}));
}

// Written bare, these names would split at blanks, end a message at the semicolon, or turn into
// something else, as "12" would become a number. Looking each port up by its exact name after a
// restart shows that quoting and reading undo each other.
TEST_F(Settings, NamesWithBlanksCommasAndSemicolonsReadBackAsOneName)
{
    const char *names[] = {"two words", "x,y;z", "a, b; c", "\"quoted\"", "back\\slash", "#1", "$1", "12"};
    for (const char *n : names)
        sm_atoms("createinport", {sym(n), sym("midi_loopback")});
    stop();
    start(KIV_MIDIDRIVERS_DIR);
    for (const char *n : names) {
        kiv_midiport *p = inport(n);
        // An expectation rather than an assertion, so one lost name doesn't hide the result for
        // the others; the null check below is needed for that reason.
        EXPECT_NE(p, nullptr) << n << "\n" << loopback_file(settings());
        if (p) {
            EXPECT_EQ(p->dynamic, 1);
        }
    }
}

// A port made by a direct call with only the enabled flag is left out of the file, while the
// driver's own "Loopback 1" is still written.
TEST_F(Settings, UnsavedPortsLeaveNoLine)
{
    kiv_mididriver *d = inport("Loopback 1")->driver;
    sysmidi_createport(sysmidi_uniqueid(), 0, S("Unsaved"), d, 1, KIV_MIDIPORT_ENABLED);
    ASSERT_EQ(sysmidi_writeprefs(d, sysmidi_current()), 0);
    std::string text = loopback_file(settings());
    EXPECT_EQ(text.find("Unsaved"), std::string::npos);
    EXPECT_NE(text.find("Loopback 1"), std::string::npos);
}

// The test class has no methods at all, so the request for the driver's own lines is refused. The
// write still returns 0 and leaves just the opening line.
TEST_F(Settings, ADriverWithoutSavePrefsIsReportedAndItsFileStillWritten)
{
    static kiv_class *c = test_class("miditest_plain", sizeof(kiv_mididriver), {});
    kiv_mididriver *d = add_test_driver<kiv_mididriver>(c);
    kivtest::ConsoleMark mark;
    ASSERT_EQ(sysmidi_writeprefs(d, sysmidi_current()), 0);
    EXPECT_TRUE(mark.has("doesn't understand \"saveprefs\""));
    EXPECT_EQ(read_file(settings() / "midi@miditest_plain.txt"), "kiv midi driverselect \"\";\r\n");
}

// Fixture for tests that need files in place before the drivers are loaded. Each test writes its
// files first and then calls start itself.
class SettingsFiles : public MidiTest {
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which would otherwise start the drivers before the
        // test has written anything.
        start_ = false;
        MidiTest::SetUp();
        // An ofstream doesn't create missing folders, so without this the writes would fail
        // silently.
        fs::create_directories(settings());
    }
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete when start reads it.
    void write(const char *file, const std::string &text) { std::ofstream(settings() / file) << text; }
};

// The createport line names no driver, so the port goes to the one whose file is being read. The
// letter on the next line depends on that port already existing. The last line asks for a port
// that is already there.
TEST_F(SettingsFiles, AnOldCreatePortLineMakesThePortOfTheDriverBeingRead)
{
    write("midi@midi_loopback.txt", "kiv midi driverselect \"\";\n"
                                    "#SM createport innum Legacy;\n"
                                    "#SM portabbrev innum Legacy 4;\n"
                                    "#SM createinport \"Loopback 1\" midi_loopback;\n");
    kivtest::ConsoleMark mark;
    start(KIV_MIDIDRIVERS_DIR);
    kiv_midiport *p = inport("Legacy");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->abbrev, 4);
    EXPECT_EQ(p->dynamic, 1);
    EXPECT_EQ(std::string(p->driver->name->name), "midi_loopback");
    EXPECT_FALSE(mark.has("already exists")); // an existing port is skipped quietly
    EXPECT_FALSE(mark.has("doesn't understand"));
    EXPECT_EQ(S("#MD")->thing, nullptr); // bound only while the file is read
    kivtest::ConsoleMark after;
    sm_atoms("createinport", {sym("Loopback 1"), sym("midi_loopback")});
    EXPECT_TRUE(after.has("already exists")); // outside a read it is said
}

// No "midi@" file is written here, so the port can only come from kivmidiprefs.txt.
TEST_F(SettingsFiles, TheSystemDriverFallsBackToTheOlderFile)
{
    write("kivmidiprefs.txt", "#SM createinport Older midi_loopback;\n");
    start(KIV_MIDIDRIVERS_DIR);
    EXPECT_NE(inport("Older"), nullptr);
}

// A driver folder of links to the given modules.
fs::path driver_folder(const fs::path &root, const std::vector<fs::path> &modules)
{
    fs::path d = root / "drivers" / "mididrivers";
    fs::create_directories(d);
    // Each link keeps the module's file name. create_symlink throws if that name is already taken,
    // so the modules in one list need different names.
    for (const fs::path &m : modules)
        fs::create_symlink(m, d / m.filename());
    return d;
}

// The folder holds one module of another kind and the loopback driver. A list size of 1 shows that
// the first was passed over without stopping the second from loading.
TEST_F(SettingsFiles, AModuleThatIsNoDriverIsSkipped)
{
    fs::path d = driver_folder(root_, {KIV_TEST_EXTERNAL, fs::path(KIV_MIDIDRIVERS_DIR) / "midi_loopback.kve64"});
    start(d);
    ASSERT_NE(sysmidi_current(), nullptr);
    EXPECT_EQ(linklist_getsize(sysmidi_current()->drivers), 1);
    EXPECT_NE(inport("Loopback 1"), nullptr);
    EXPECT_EQ(sysmidi_channelcount(1), 16);
}

// The MIDI system itself still exists without drivers, so messages and boxes must cope with an
// empty port list; a notein box is made, but has no port.
TEST_F(SettingsFiles, AnEmptyDriverFolderIsReported)
{
    fs::path d = driver_folder(root_, {});
    kivtest::ConsoleMark mark;
    start(d);
    EXPECT_TRUE(mark.has("No midi driver folder or default driver"));
    ASSERT_NE(sysmidi_current(), nullptr);
    EXPECT_EQ(sysmidi_hasdrivers(), 0);
    EXPECT_EQ(sysmidi_numinports(), 0);
    EXPECT_EQ(sysmidi_channelcount(1), 16); // kept at 16
    sm("abbrev innum 0 1");                  // no driver: nothing happens
    Obj in("notein", "1");
    EXPECT_EQ(in.m()->port, nullptr);
}

TEST_F(SettingsFiles, TheSystemDriverWithoutASequencerHasNoPorts)
{
    fs::path d = driver_folder(root_, {fs::path(KIV_MIDIDRIVERS_DIR) / "midi_mme.kve64"});
    kivtest::ConsoleMark mark;
    start(d);
    EXPECT_EQ(sysmidi_hasdrivers(), 1);
    // These checks hold only on a machine without a sequencer. The rest of the test runs either
    // way.
    if (!midiio_available()) {
        EXPECT_EQ(sysmidi_numinports(), 0);
        EXPECT_EQ(sysmidi_numoutports(), 0);
        // said once the main thread runs again
        for (int i = 0; i < 400 && !mark.has("midi_mme: no MIDI sequencer"); i++)
            mainthread_pump_run(5);
        EXPECT_EQ(mark.count("midi_mme: no MIDI sequencer"), 1);
        EXPECT_EQ(midiio_devicecount(1), 0);
        EXPECT_EQ(midiio_openinput("anything", [](void *, const unsigned char *, kiv_int32) {}, nullptr), nullptr);
        EXPECT_EQ(midiio_openoutput("anything"), nullptr);
    }
    Obj out("noteout", "1"); // opens the ports; nothing to send to
    out.in(0, "60");
    stop();
    EXPECT_EQ(sysmidi_current(), nullptr);
    // The driver's file is written at stop even if it had no ports to save.
    EXPECT_TRUE(fs::exists(settings() / "midi@midi_mme.txt"));
}

} // namespace
