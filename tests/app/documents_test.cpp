// The receiver's document and service messages: patcher files under a name,
// views as images, device files, the newer-document warning, reference pages,
// web addresses given to the desktop's opener, the glossary, relays, the MIDI
// system, file formats, shortcuts, named colours, the translation choice and
// the box colour table.
#include "app_test_util.h"

#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_through.h>
#include <kiv/kiv_translation.h>

#include "../files/files_test_util.h"
#include "app/receiver/receiver_internal.h"
#include "settings/boxcolor.h"
#include "graphics/colours/jcolor.h"
#include "kiv_test_patcher.h"
#include "platform/posix_launch.h"
#include "settings/translation_internal.h"
#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace apptest;

namespace {

// A missing file reads as an empty string, the same as an empty file, so a caller that must tell
// them apart uses exists(). Binary mode keeps the zero bytes of the chunk lengths as they are.
std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True for a folder as well as a file, since stat() only has to succeed.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The chunks of a device file: identifier and data.
std::vector<std::pair<std::string, std::string>> chunks(const std::string &bytes)
{
    // Walks the bytes chunk by chunk: four bytes of identifier, four of length, then the data,
    // with no padding between chunks. Fewer than eight bytes left over at the end are ignored.
    std::vector<std::pair<std::string, std::string>> r;
    size_t i = 0;
    while (i + 8 <= bytes.size()) {
        // Read as unsigned: a plain char of 0x80 or more could turn negative and spoil the length
        // put together from the bytes.
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data() + i + 4);
        // The lowest byte comes first: 04 00 00 00 gives 4, and 00 01 00 00 gives 256.
        const size_t n = size_t(b[0]) | size_t(b[1]) << 8 | size_t(b[2]) << 16 | size_t(b[3]) << 24;
        // substr() cuts a length that runs past the end down to what is there, so a truncated file
        // gives a short last chunk and a failed comparison, not a read out of bounds.
        r.emplace_back(bytes.substr(i, 4), bytes.substr(i + 8, n));
        i += 8 + n;
    }
    return r;
}

// Receiver's SetUp is kept. The search path is not cleared here, so a test that depends on it
// clears it itself, or names a folder by its path id.
class Documents : public Receiver {
protected:
    filestest::TempDir dir;
};

} // namespace

TEST_F(Documents, OpenfileNamesAreTakenAndFreedAgain)
{
    // The patcher is bound by hand, as if openfile had done it. The test never frees p: that is
    // left to closefile.
    void *p = kivtest::new_patcher();
    S("apptest_doc")->thing = static_cast<kiv_object *>(p);
    kivtest::ConsoleMark mark;
    // whatever.kivpat was never written, yet the complaint expected is about the name, which is
    // already taken, and not about the file.
    send("openfile", "apptest_doc whatever.kivpat");
    EXPECT_TRUE(mark.has("openfile: apptest_doc: symbol in use"));
    send("closefile", "apptest_doc");
    EXPECT_EQ(S("apptest_doc")->thing, nullptr);
    send("closefile", "apptest_doc");
    EXPECT_TRUE(mark.has("closefile: no patcher associated with apptest_doc"));
    // a name bound to something that is not a patcher is not closed
    Bound other("apptest_notpatcher");
    send("closefile", "apptest_notpatcher");
    EXPECT_TRUE(mark.has("closefile: no patcher associated with apptest_notpatcher"));
    EXPECT_NE(S("apptest_notpatcher")->thing, nullptr);
    // the name is free again; the file is looked for
    path_clearsearchpath();
    // A failed open must not leave the name bound, or the next openfile under it would be refused
    // as in use.
    send("openfile", "apptest_doc apptest_missing.kivpat");
    EXPECT_TRUE(mark.has("openfile: apptest_missing.kivpat: file not found"));
    EXPECT_EQ(S("apptest_doc")->thing, nullptr);
}

TEST_F(Documents, OpenfileLoadsTheDocumentUnderTheNameAndClosefileFreesIt)
{
    // One box and no lines, so the loaded patcher must count exactly one object.
    dir.write("apptest_open.kivpat",
              "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", "
              "\"kivclass\" : \"newobj\", \"patching_rect\" : [ 20.0, 20.0, 60.0, 22.0 ], \"text\" : \"+ 1\" } } ], "
              "\"lines\" : [ ] } }");
    // The third word is the folder's path id, so the file is found without the folder being on the
    // search path.
    send("openfile", "apptest_opened apptest_open.kivpat " + std::to_string(dir.id()));
    void *doc = S("apptest_opened")->thing;
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(doc));
    EXPECT_EQ(jpatcher_get_count(doc), 1);
    send("closefile", "apptest_opened");
    EXPECT_EQ(S("apptest_opened")->thing, nullptr);
}

TEST_F(Documents, AProjectFileOpenedByNameMakesTheProject)
{
    dir.write("apptestsong/AppTestSong.kivproj", "{ \"name\" : \"AppTestSong\", \"version\" : 1 }");
    // Here the file is given by its full path, with no path id after it.
    send("openfile", "apptest_project " + dir.dir() + "/apptestsong/AppTestSong.kivproj");
    // The symbol's thing is typed as a kiv_object, so the cast to the unrelated list type has to
    // go through void*.
    auto *list = static_cast<kiv_linklist *>(static_cast<void *>(S("##currently_open_projects##")->thing));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 1);
    void *project = linklist_getindex(list, 0);
    EXPECT_EQ(object_classname(project), S("project"));
    EXPECT_EQ(object_attr_getsym(project, S("name")), S("AppTestSong"));
    EXPECT_EQ(S("apptest_project")->thing, nullptr); // a project is no named document
    // Freeing the only project also takes the list of open projects away, so neither project nor
    // list may be used after this.
    object_free(project);
    EXPECT_EQ(S("##currently_open_projects##")->thing, nullptr);
}

TEST_F(Documents, ExportimageNamesWhatIsMissing)
{
    kivtest::ConsoleMark mark;
    send("exportimage");
    EXPECT_TRUE(mark.has("exportimage: missing arguments"));
    send("exportimage", "apptest_unbound out.png");
    EXPECT_TRUE(mark.has("exportimage: no patcher associated with apptest_unbound"));
    Bound other("apptest_notpatcher");
    send("exportimage", "apptest_notpatcher out.png");
    EXPECT_TRUE(mark.has("exportimage: no patcher associated with apptest_notpatcher"));
    // The word 5 becomes a whole number and not a symbol, so there is no name to print and the
    // message shows (null).
    send("exportimage", "5");
    EXPECT_TRUE(mark.has("exportimage: no patcher associated with (null)"));
    void *p = kivtest::new_patcher();
    S("apptest_viewless")->thing = static_cast<kiv_object *>(p);
    // The name now leads to a real patcher and the arguments are complete; what is lacking is a
    // view of it.
    send("exportimage", "apptest_viewless out.png 1 0 0 10 10");
    EXPECT_TRUE(mark.has("exportimage: no patcherview for patcher"));
    // Unbound before it is freed, so that the name never points at a freed patcher.
    S("apptest_viewless")->thing = nullptr;
    freeobject(p);
}

TEST_F(Documents, ExportimageOfAShownPatcherWritesTheFile)
{
    void *p = kivtest::new_patcher();
    kiv_dictionary *b = dictionary_sprintf("@kivclass newobj @text \"+ 1\" @patching_rect 10 10 60 22");
    // The box's dictionary goes under a "box" key, the same nesting as in the "boxes" list of a
    // patcher file. Afterwards only outer is freed, not b.
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), b);
    ASSERT_NE(newobject_fromdictionary(p, outer), nullptr);
    freeobject(outer);
    // The view is made from two atoms: the patcher itself and an empty symbol.
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], S(""));
    void *view = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    object_method(view, S("vis"));
    S("apptest_shown")->thing = static_cast<kiv_object *>(p);
    const std::string file = dir.dir() + "/shown.png";
    send("exportimage", "apptest_shown " + file + " 150 0 0 100 50");
    // Zeroed first: if the file is missing, st_size stays 0 and the next check fails cleanly
    // instead of reading an unset value.
    struct stat st{};
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    S("apptest_shown")->thing = nullptr;
    freeobject(p);
}

TEST_F(Documents, MakeakvdWritesTheDeviceChunks)
{
    dir.write("dev/synth.kivpat", "{\"patcher\":{}}");
    const short folder = dir.id("dev");
    kivtest::ConsoleMark mark;
    // The words are the kind, the file and the folder's path id. The result is written beside the
    // input, under the same name with the ending .akvd.
    send("makeakvd", "midi synth.kivpat " + std::to_string(folder));
    std::string out = read_all(dir.dir() + "/dev/synth.akvd");
    auto c = chunks(out);
    ASSERT_EQ(c.size(), 2u);
    // The first chunk carries the kind as one letter four times over: midi gives mmmm, and i below
    // gives iiii.
    EXPECT_EQ(c[0], (std::pair<std::string, std::string>{"ampf", "mmmm"}));
    EXPECT_EQ(c[1], (std::pair<std::string, std::string>{"ptch", "{\"patcher\":{}}"}));
    // with an annotation and the instrument kind
    send("makeakvd", "i synth.kivpat " + std::to_string(folder) + " notes");
    c = chunks(read_all(dir.dir() + "/dev/synth.akvd"));
    // Three chunks and not five: the second run replaced the file of the first instead of adding
    // to it.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].second, "iiii");
    // The annotation sits between the kind and the patcher and is stored with its closing zero
    // byte, six bytes for "notes". The zero is appended separately because a std::string made from
    // a literal stops at the first one.
    EXPECT_EQ(c[1], (std::pair<std::string, std::string>{"anno", std::string("notes") + '\0'}));
    EXPECT_TRUE(mark.lines().empty());
}

TEST_F(Documents, MakeakvdKindFileAndDialogRules)
{
    dir.write("dev2/plain.kivpat", "{\"patcher\":{\"a\":1}}");
    path_clearsearchpath();
    // No path id is sent in this test, so the file can only be found through the search path.
    ASSERT_EQ(path_addpath(dir.id("dev2"), 0, 0), 0);
    // two atoms, the first no kind word: it is the file, the kind is audio
    send("makeakvd", "plain.kivpat extra");
    auto c = chunks(read_all(dir.dir() + "/dev2/plain.akvd"));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].second, "aaaa");
    // one atom: the file dialog asks (cancelled here), nothing is written
    ASSERT_EQ(std::remove((dir.dir() + "/dev2/plain.akvd").c_str()), 0);
    // With dialogs suppressed the file dialog returns at once as cancelled. The setting is global,
    // so it is put back right after the message.
    dialog_suppress_set(1);
    kivtest::ConsoleMark mark;
    send("makeakvd", "midi");
    dialog_suppress_set(0);
    // This proves something only because the earlier output was removed just before.
    EXPECT_FALSE(exists(dir.dir() + "/dev2/plain.akvd"));
    EXPECT_TRUE(mark.lines().empty());
    path_clearsearchpath();
}

TEST_F(Documents, MakeakvdOfAnEmptyFileWritesNothing)
{
    dir.write("dev3/empty.kivpat", "");
    send("makeakvd", "audio empty.kivpat " + std::to_string(dir.id("dev3")));
    EXPECT_FALSE(exists(dir.dir() + "/dev3/empty.akvd"));
}

TEST_F(Documents, MakeakvdOfADeviceIsItsOwnOutputAndLosesNothing)
{
    const std::string original = "{\"patcher\":{\"boxes\":[1,2,3]}}";
    dir.write("dev4/self.akvd", original);
    const short folder = dir.id("dev4");
    // The input already ends in .akvd, so the output name is the input's own. The old content must
    // therefore be read completely before the new file replaces it.
    send("makeakvd", "a self.akvd " + std::to_string(folder));
    auto c = chunks(read_all(dir.dir() + "/dev4/self.akvd"));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].second, original) << "the input was read whole before its place was taken";
    // no temporary file stays behind
    size_t entries = 0;
    // Counts whatever is left in the folder: self.akvd alone gives 1, and a leftover temporary
    // file would make it 2.
    for (const auto &e : std::filesystem::directory_iterator(dir.dir() + "/dev4")) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(Documents, MakeakvdRefusesAFileTooLargeForTheChunkLength)
{
    const std::string big = dir.write("dev5/huge.kivpat", "");
    // The size is 4294967297 bytes, while the four-byte length field holds at most 4294967295. Cut
    // to 32 bits, this length would come out as 1.
    ASSERT_EQ(truncate(big.c_str(), off_t(0x100000000ll) + 1), 0); // sparse: no disk used
    kivtest::ConsoleMark mark;
    send("makeakvd", "audio huge.kivpat " + std::to_string(dir.id("dev5")));
    EXPECT_TRUE(mark.has("makeakvd: huge.kivpat is too large for a device file"));
    EXPECT_FALSE(exists(dir.dir() + "/dev5/huge.akvd"));
}

TEST_F(Documents, CheckpatcherversionWarnsOnlyForNewerMajors)
{
    void *x = app();
    kivtest::ConsoleMark mark;
    // The version number travels in a pointer-sized argument, hence the cast of a plain integer to
    // void*.
    object_method(x, S("checkpatcherversion"), reinterpret_cast<void *>(8));
    EXPECT_TRUE(mark.lines().empty()) << "the running major version";
    object_method(x, S("checkpatcherversion"), reinterpret_cast<void *>(9));
    std::vector<std::string> l = mark.lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "You are opening a patcher or device created with Kiv 9 in an older");
    EXPECT_EQ(l[1], "version of the software (8.0.0). It's possible that everything");
    // rfind() with position 0 matches only at the very start, so this checks how the last line
    // begins and leaves the rest of it open.
    EXPECT_EQ(l[4].rfind("is available from ", 0), 0u);
}

TEST_F(Documents, HtmlrefSaysWhereItLooked)
{
    path_clearsearchpath();
    kivtest::ConsoleMark mark;
    send("htmlref", "apptest_nopage");
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"Kiv could not locate apptest_nopage.kivref.xml",
                                                      "Please make sure that the xml object ",
                                                      "reference is in the Kiv search path."}));
    dir.write("ref/apptest_page.kivref.xml", "<page/>");
    ASSERT_EQ(path_addpath(dir.id("ref"), 0, 0), 0);
    kivtest::ConsoleMark found;
    // The other spelling of the selector, html_ref, must reach the same page lookup. A second mark
    // is used because the first already holds the three lines of the failed search.
    send("html_ref", "apptest_page");
    EXPECT_TRUE(found.lines().empty());
    path_clearsearchpath();
}

TEST_F(Documents, LaunchbrowserRefusesShellCommandsAndMissingFiles)
{
    const std::string marker = dir.dir() + "/launched";
    const std::vector<std::string> refused = {
        "touch " + marker,          "; touch " + marker,  "$(touch " + marker + ")",
        "file:///etc/passwd",       "javascript:alert(1)", "-h",
        "http://",                  "http://a b",          dir.dir() + "/missing.pdf",
        dir.dir(),
    };
    for (const std::string &t : refused) {
        SCOPED_TRACE(t);
        kivtest::ConsoleMark mark;
        // The atom is built by hand because send() would split the text at its spaces into several
        // atoms, and the whole text has to arrive as one symbol.
        kiv_atom a = kivtest::atom_sym(t.c_str());
        typedmess(app(), S("launchbrowser"), 1, &a);
        EXPECT_EQ(mark.count("Kiv could not launch URL. err = "), 1);
    }
    // The marker file could exist only if one of the touch commands had really been run by a
    // shell.
    EXPECT_FALSE(exists(marker));
    kivtest::ConsoleMark mark;
    kiv_atom a = kivtest::atom_sym((dir.dir() + "/missing.pdf").c_str());
    typedmess(app(), S("launch_browser"), 1, &a);
    EXPECT_TRUE(mark.has("Kiv could not launch URL. err = 2"));
}

TEST_F(Documents, TheOpenerGetsTheTextAsOneArgument)
{
    // a stand-in opener first on the PATH writes what it was given
    const std::string bin = dir.sub("bin");
    const std::string log = dir.dir() + "/args";
    // printf repeats its format for each argument, so the log holds the argument count and then
    // every argument, each followed by a bar.
    dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log + "'\n");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const char *was = std::getenv("PATH");
    const std::string saved = was ? was : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    int spawnerr = -1;
    // The space, the semicolon and the $( ) would each change the logged count or text if a shell
    // read this line or the text were split.
    const std::string url = "https://example.org/a b;$(rm -rf /)";
    // This call waits for the opener to finish, so the log can be read at once without polling.
    EXPECT_EQ(kivplatform::desktop_open_wait(url, &spawnerr), 0);
    EXPECT_EQ(spawnerr, 0);
    EXPECT_EQ(read_all(log), "1|" + url + "|");
    setenv("PATH", saved.c_str(), 1);
}

TEST_F(Documents, JargonWordsGoToTheClueWindow)
{
    kivtest::ConsoleMark mark;
    char headline[64], text[64];
    // Known texts of kind 0 go in first, so that an unchanged window can be told from an emptied
    // one.
    jclue_settext(0, "before", "the jargon");
    send("jargon", "apptest_neverdefined");
    kiv_floating_test_clue_texts(headline, text, 64);
    EXPECT_STREQ(headline, "before") << "a word never defined changes nothing";
    EXPECT_STREQ(text, "the jargon");
    // The 3 arrives as a whole number among symbols; the definition must be joined back into the
    // same text.
    send("definejargon", "apptest_word a thing with 3 parts");
    send("jargon", "apptest_word");
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 0) << "the kind is kept";
    EXPECT_STREQ(headline, "apptest_word");
    EXPECT_STREQ(text, "a thing with 3 parts");
    send("jargon", "clear");
    kiv_floating_test_clue_texts(headline, text, 64);
    EXPECT_STREQ(headline, "");
    EXPECT_STREQ(text, "");
    send("definejargon", "clear not a word");
    send("killjargon");
    // The window is still empty from "clear", so the word would show up here if killjargon had
    // left it defined.
    send("jargon", "apptest_word");
    kiv_floating_test_clue_texts(headline, text, 64);
    EXPECT_STREQ(headline, "");
    EXPECT_TRUE(mark.lines().empty());
}

TEST_F(Documents, HandleremotesendRelaysToAReceivePoint)
{
    Bound target("apptest_remote_target");
    kiv_through *t = through_get(S("apptest_remote"));
    ASSERT_NE(t, nullptr);
    // The listener is attached to the receive point by hand. It also has a name of its own, which
    // is used below to show that being bound to a name does not make a receive point.
    through_add(t, nullptr, target.object());
    send("handleremotesend", "apptest_remote volume 3 4");
    ASSERT_EQ(target.log().size(), 1u);
    EXPECT_EQ(target.last(), "volume 3 4");
    send("handleremotesend", "apptest_remote_target volume 1"); // not a receive point
    send("handleremotesend", "apptest_remote");                  // too short
    EXPECT_EQ(target.log().size(), 1u);
    // Detached while the listener still lives: Bound frees it at the end of the test, and the
    // receive point must not keep a pointer to it. The reference from through_get() is given back
    // last.
    through_remove(t, nullptr, target.object());
    through_release(t);
}

TEST_F(Documents, SendtonamedAndSendattr)
{
    Bound target("apptest_named");
    send("sendtonamed", "apptest_named hello 1 2");
    EXPECT_EQ(target.last(), "hello 1 2");
    send("sendattr", "eventinterval apptest_named");
    // The attribute is read from the receiver and sent on as a message named after it. The 2 is
    // the interval in force, so a test that changes eventinterval has to restore it.
    EXPECT_EQ(target.last(), "eventinterval 2");
    send("sendtonamed", "apptest_nobody hello");
    EXPECT_EQ(target.log().size(), 2u);
    // an unbound name: the kernel's corrupt-object error, and nothing breaks
    kivtest::ConsoleMark mark;
    send("sendattr", "eventinterval apptest_nobody");
    EXPECT_TRUE(mark.has("corrupt object"));
}

TEST_F(Documents, MidiGoesToTheMidiSystem)
{
    // Bound leaves its name empty when it goes, so an earlier binding of #SM is kept here and put
    // back after the inner block.
    kiv_object *was = S("#SM")->thing;
    {
        Bound sm("#SM");
        send("midi", "portenable foo 1");
        EXPECT_EQ(sm.last(), "portenable foo 1");
        send("midi", "3 portenable"); // the first atom must be a selector
        EXPECT_EQ(sm.log().size(), 1u);
    }
    S("#SM")->thing = was;
}

TEST_F(Documents, FileformatTakesAnyNumberOfAssociations)
{
    // The suffix, the type, a number and one more word come first; the associations start after
    // them and are counted from 0, so 300 of them end at index 299.
    std::string words = ".apptestfmt ATFM 0 patcher";
    for (int i = 0; i < 300; i++)
        words += " assoc" + std::to_string(i);
    send("fileformat", words);
    // This lookup takes a whole file name, while the association lookup below takes the bare
    // suffix.
    EXPECT_EQ(fileformat_suffixtotype("a.apptestfmt"), KIV_FOURCC('A', 'T', 'F', 'M'));
    EXPECT_EQ(fileformat_getassociation(".apptestfmt", 0), S("assoc0"));
    EXPECT_EQ(fileformat_getassociation(".apptestfmt", 299), S("assoc299"));
    send("fileformat", ".apptestfmt2"); // needs a type
    EXPECT_EQ(fileformat_suffixtotype("a.apptestfmt2"), 0u);
}

TEST_F(Documents, ShortcutsKeepTheirWholeText)
{
    const kiv_atom_long before = receiver_shortcut_count();
    std::string words = "k";
    std::string want;
    for (int i = 0; i < 400; i++) {
        words += " word" + std::to_string(i);
        // The first word gets no leading space, so the text wanted is "word0 word1" and so on up
        // to "word399", without the key.
        want += (i ? " word" : "word") + std::to_string(i);
    }
    send("shortcut", words);
    send("shortcut", "k"); // needs text
    ASSERT_EQ(receiver_shortcut_count(), before + 1);
    // New shortcuts go at the end, so the old count is the index of the one just added.
    EXPECT_EQ(std::string(receiver_shortcut_text(before)->name), want);
}

TEST_F(Documents, SetcolorChangesANamedColour)
{
    kiv_jrgba saved = {0, 0, 0, 1}, off = {0, 0, 0, 0};
    // If the colour does not exist yet, it is made from saved, opaque black, so that there is an
    // entry to change.
    if (jcolor_getcolor(S("menu_text"), &saved, &off) != 0)
        jcolor_new(S("menu_text"), &saved, nullptr, 0, nullptr, nullptr);
    kiv_jcolor *e = jcolor_lookupentry(S("menu_text"));
    ASSERT_NE(e, nullptr);
    send("setcolor", "menu_text 0.1 0.2 0.3 0.4");
    // Compared as doubles: a value that had passed through a single-precision float on its way
    // would fail here.
    EXPECT_DOUBLE_EQ(e->oncolor.green, 0.2);
    EXPECT_DOUBLE_EQ(e->oncolor.alpha, 0.4);
    send("setcolor", "menu_text 1 1 1"); // four atoms: nothing
    send("setcolor", "apptest_nocolor 1 1 1 1");
    EXPECT_DOUBLE_EQ(e->oncolor.red, 0.1);
    EXPECT_EQ(jcolor_lookupentry(S("apptest_nocolor")), nullptr);
    // Put back straight into the entry, because the colour table is shared with the tests that
    // follow.
    e->oncolor = saved;
    send("setbadgeforcategory", "Audio apptest_badge");
    EXPECT_EQ(receiver_category_badge(S("Audio")), S("apptest_badge"));
    EXPECT_EQ(receiver_category_badge(S("apptest_none")), nullptr);
}

TEST_F(Documents, BoxcolorAndGetboxcolor)
{
    // Takes the whole table as one flat list of red, green and blue, so a single comparison shows
    // a change at any index.
    auto table = [] {
        std::vector<int> t;
        for (int i = 0; i < KIV_BOXCOLOR_COUNT; i++) {
            kiv_rgbcolor c{};
            box_getcolor(nullptr, i, &c);
            t.insert(t.end(), {c.red, c.green, c.blue});
        }
        return t;
    };
    const std::vector<int> before = table();
    send("boxcolor", "0 1 2 3 0");
    send("boxcolor", "16 1 2 3 0");
    EXPECT_EQ(table(), before) << "indexes 0 and 16 change nothing";
    Bound reply("apptest_color");
    kivtest::ConsoleMark mark;
    send("getboxcolor", "0 apptest_color");
    // Index 0 cannot be set but still gets an answer, a grey, together with a console message.
    // Indexes 16 and -1 below get no reply at all, so the log stays at one entry.
    EXPECT_EQ(reply.last(), "list 170 170 170");
    EXPECT_TRUE(mark.has("box_getcolor: we need a simple way to do this."));
    send("getboxcolor", "16 apptest_color");
    send("getboxcolor", "-1 apptest_color");
    EXPECT_EQ(reply.log().size(), 1u);
    send("boxcolor", "3 16 32 48 0");
    send("getboxcolor", "3 apptest_color");
    EXPECT_EQ(reply.last(), "list 16 32 48");
    send("boxcolor", "3 16 32"); // the kernel refuses a short line
    EXPECT_TRUE(mark.has("missing arguments for message \"boxcolor\""));
    // Undoes the change to colour 3, since the table outlives this test.
    boxcolor_restorestart();
}

TEST_F(Documents, SettranslationRecordsTheChoice)
{
    // Started from a clean state, then pointed at folders inside the temporary one, so that the
    // choice is written there and not into real settings.
    translation_reset();
    dir.write("tr/translations/de/a.csv", "Open,Offnen\n");
    TranslationFolders f{dir.dir() + "/tr/translations", dir.dir() + "/tr/settings", ""};
    translation_start(f);
    kivtest::ConsoleMark mark;
    send("settranslation", "de");
    EXPECT_EQ(translation_getcurrentname(), S("de"));
    EXPECT_NE(read_all(dir.dir() + "/tr/settings/translation2.kivpref").find("de"), std::string::npos);
    // An unknown name is reported and the earlier choice stays in force.
    send("settranslation", "xx");
    EXPECT_TRUE(mark.has("xx: no such translation"));
    EXPECT_EQ(translation_getcurrentname(), S("de"));
    translation_reset();
}

TEST_F(Documents, StartkivserverSaysTheServerIsMissing)
{
    kivtest::ConsoleMark mark;
    send("startkivserver", "7400");
    EXPECT_TRUE(mark.has("startkivserver: the remote-object server is not available"));
    // Nothing was started, and no outcome is checked: the message only has to be taken without
    // harm.
    send("stopkivserver");
}
