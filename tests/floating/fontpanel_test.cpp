// The font panel without a display: the size box's text both ways, the
// targets' common font, a change applied to a patcher's boxes as one undo
// step, targets freed during a drag, the fixed-width list, the client font
// call, and the font list files.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "files/file_replace.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "ui/dialogs/text_editors.h"
#include "ui/floating/floating_testing.h"
#include "ui/floating/fontpanel.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Equal texts give the same symbol pointer, so the tests can compare font names with EXPECT_EQ.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The object bound to the symbol "kiv". The tests set the panel's font attributes and the active
// window on it, and send it favoritefont.
void *kiv()
{
    return S("kiv")->thing;
}

// A font-panel client of the tests: a window class with the client interface.
struct Client {
    // There are no font fields here; the client attributes come from fontpanel_addclientattrs,
    // called on the class.
    kiv_object ob;
};

kiv_class *client_class()
{
    // The static's initializer runs once, so the class is registered a single time however many
    // clients are made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("fonttest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        fontpanel_addclientattrs(k);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

void *make_client(int fixedwidth = 0)
{
    void *c = object_alloc(client_class());
    // A unique name per client lets several be registered without clashing.
    object_register(S("nobox"), symbol_unique(), c);
    object_attr_setlong(c, S("fontpanel_isfixedwidth"), fixedwidth);
    return c;
}

// Fixture with up to three comment boxes in one patcher and a client for the panel. A test calls
// make_boxes before set_targets, since the targets are taken from the boxes array; tests that need
// no boxes leave patcher null.
struct FontPanel : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The pointer is never deleted, so the TempDir destructor does not run and the folder
        // stays usable for every test of the suite. The variable is set before ensure_kernel, so
        // that whatever reads it from then on gets this folder; find_file searches there too.
        static kivtest::TempDir *settings = new kivtest::TempDir("kivfontprefs");
        setenv("XDG_CONFIG_HOME", settings->dir().c_str(), 1);
        kivtest::ensure_kernel();
        ASSERT_NE(fontpanel_getpanel(), nullptr);
    }
    void *patcher = nullptr;
    void *boxes[3] = {nullptr, nullptr, nullptr};
    void *client = nullptr;

    void make_boxes(double a, double b, double c)
    {
        patcher = jpatcher_new_untitled();
        const double sizes[3] = {a, b, c};
        for (int i = 0; i < 3; i++) {
            // The text form takes the size as an integer, so 12.5 would become 12; the attribute
            // call below sets the exact value. The boxes lie at y 0, 30 and 60, each 20 high, so
            // they do not overlap.
            boxes[i] = newobject_sprintf(patcher, "@kivclass comment @patching_rect 0 %d 100 20 @fontsize %d",
                                         30 * i, int(sizes[i]));
            ASSERT_NE(boxes[i], nullptr);
            object_attr_setfloat(boxes[i], S("fontsize"), sizes[i]);
        }
    }
    // The panel shows these targets for the client.
    void set_targets(int n)
    {
        // Targets are the first n boxes: with n = 2, boxes[2] stays out and can show that a change
        // reaches targets only. The count is cast to a pointer because the method call passes it
        // as one.
        client = make_client();
        object_method(fontpanel_getpanel(), S("set"), reinterpret_cast<void *>(kiv_atom_long(n)), boxes, client);
    }
    double size_of(int i) { return object_attr_getfloat(boxes[i], S("fontsize")); }
    kiv_undomanager *undo() { return jpatchercontroller_getundomanager(jpatcher_get_controller(patcher)); }
    // Counts the steps on the undo list, where index 0 is the newest one. Tests compare it with a
    // count taken earlier, not with a fixed number.
    int undo_steps() { return int(linklist_getsize(undo()->undo)); }
    void TearDown() override
    {
        // The panel is cleared first, so that it is not left with targets or a client that are
        // freed right after. The boxes go with their patcher and are not freed one by one.
        object_method(fontpanel_getpanel(), S("set"), nullptr, nullptr, nullptr);
        if (patcher)
            object_free(patcher);
        if (client)
            object_free(client);
    }
};

TEST(FontSizeText, ShownWithoutTrailingZerosAndReadLocaleFree)
{
    struct Shown {
        double size;
        const char *text;
    } shown[] = {{12, "12"}, {12.5, "12.5"}, {12.76, "12.76"}, {100, "100"}, {0.25, "0.25"}};
    for (const Shown &s : shown) {
        char out[32];
        kiv_floating_test_fontsize_text(s.size, out, sizeof out);
        EXPECT_STREQ(out, s.text);
    }
    // Spaces around the number are accepted and so is an exponent ("1e2" is 100). Anything left
    // over after the number refuses the whole text, as in "12pt" or "12,5", and so do zero,
    // negative and non-finite values.
    struct Read {
        const char *text;
        int ok;
        double size;
    } reads[] = {{"12", 1, 12},     {"12.5", 1, 12.5}, {" 11 ", 1, 11}, {"nan", 0, 0}, {"inf", 0, 0},
                 {"-inf", 0, 0},    {"0", 0, 0},       {"-3", 0, 0},    {"", 0, 0},    {"12,5", 0, 0},
                 {"12pt", 0, 0},    {"1e2", 1, 100}};
    // The reads run under a decimal-comma locale if there is one, and otherwise under the current
    // locale, so this part is not skipped.
    const std::string was = kivtest::use_decimal_comma_locale();
    for (const Read &r : reads) {
        // Starts at a value no accepted text gives, so a parse that reports success without
        // storing a size fails the comparison.
        double v = -1;
        EXPECT_EQ(kiv_floating_test_fontsize_parse(r.text, &v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.size) << r.text;
        }
    }
    if (!was.empty()) {
        char out[32];
        kiv_floating_test_fontsize_text(12.5, out, sizeof out);
        EXPECT_STREQ(out, "12.5") << "no comma from the process locale";
        setlocale(LC_NUMERIC, was.c_str());
    }
}

TEST_F(FontPanel, TargetsOfSizes10And12ShowAMixedSizeAndTyping11SetsBothInOneUndoStep)
{
    make_boxes(10, 12, 12);
    set_targets(2);
    int mixed = 0;
    EXPECT_EQ(kiv_floating_test_fontpanel_common(&mixed, nullptr, nullptr), 2);
    EXPECT_EQ(mixed, 4) << "only the sizes differ";
    const int steps = undo_steps();
    // Returns 1 when the typed text changed the targets and 0 when it was refused or too close to
    // the present size.
    EXPECT_EQ(kiv_floating_test_fontpanel_typesize("11"), 1);
    EXPECT_EQ(size_of(0), 11);
    EXPECT_EQ(size_of(1), 11);
    EXPECT_EQ(size_of(2), 12) << "not a target";
    // An ASSERT, because the next line takes the newest step from the list. Two boxes changed, yet
    // the count grows by one.
    ASSERT_EQ(undo_steps(), steps + 1);
    auto *top = static_cast<kiv_undoable_command *>(linklist_getindex(undo()->undo, 0));
    EXPECT_STREQ(top->name, "changefont");
    // The single undo gives each box its own former size back, 10 and 12, not one common value.
    jpatchercontroller_undo(jpatcher_get_controller(patcher));
    EXPECT_EQ(size_of(0), 10);
    EXPECT_EQ(size_of(1), 12);
}

TEST_F(FontPanel, ASizeWithinATwentiethNanOrInfChangesNothing)
{
    make_boxes(12, 12, 12);
    set_targets(2);
    const int steps = undo_steps();
    // 12.05 and 11.95 lie a twentieth from 12 and still count as unchanged; 12.06, tried below, is
    // 0.06 away and is applied. The other texts are no usable sizes at all.
    for (const char *t : {"12.05", "11.95", "12.04", "nan", "inf", "-1", "0", "twelve"}) {
        EXPECT_EQ(kiv_floating_test_fontpanel_typesize(t), 0) << t;
        EXPECT_EQ(size_of(0), 12) << t;
    }
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(kiv_floating_test_fontpanel_typesize("12.06"), 1);
    EXPECT_NEAR(size_of(0), 12.06, 1e-6);
}

TEST_F(FontPanel, ACommaLocaleStillReadsTheSizeBoxWithAPoint)
{
    make_boxes(10, 10, 10);
    set_targets(3);
    const std::string was = kivtest::use_decimal_comma_locale();
    if (was.empty())
        GTEST_SKIP() << "no decimal-comma locale";
    // The size is typed while the comma locale is active and checked after it has been restored.
    // 12.5 is exact in binary, so plain equality works here, unlike with 12.06.
    EXPECT_EQ(kiv_floating_test_fontpanel_typesize("12.5"), 1);
    setlocale(LC_NUMERIC, was.c_str());
    EXPECT_EQ(size_of(0), 12.5);
    EXPECT_EQ(size_of(2), 12.5);
}

TEST_F(FontPanel, ATargetFreedDuringADragIsDroppedAndTheOthersChange)
{
    make_boxes(10, 10, 10);
    set_targets(3);
    // From this notification until enddrag the panel keeps the three boxes as its targets, so the
    // freed one has to be dropped from a list already in use.
    object_notify(client, S("startdrag"), nullptr);
    object_free(boxes[1]); // deleted while refreshes are suspended
    // Keeps the fixture's array from holding a pointer to the freed box.
    boxes[1] = nullptr;
    EXPECT_EQ(kiv_floating_test_fontpanel_typesize("14"), 1);
    EXPECT_EQ(size_of(0), 14);
    EXPECT_EQ(size_of(2), 14);
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 2);
    // Ending the drag lets the panel refresh: the two remaining boxes give way to one target,
    // taken from the client.
    object_notify(client, S("enddrag"), nullptr);
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 1)
        << "the client's own font target again";
}

TEST_F(FontPanel, NameAndFaceChangesReachEveryTargetAndTheNameIsRecent)
{
    make_boxes(10, 10, 10);
    set_targets(3);
    object_attr_setsym(kiv(), S("fontpanelfontname"), S("DejaVu Sans Mono"));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(object_attr_getsym(boxes[i], S("fontname")), S("DejaVu Sans Mono"));
    // The argument 0 asks for all recent names; 1 leaves out the fonts that are not installed.
    EXPECT_TRUE(dictionary_hasentry(fontpanel_getrecentfonts(0), S("DejaVu Sans Mono")));
    object_attr_setlong(kiv(), S("fontpanelfontface"), 2);
    EXPECT_EQ(object_attr_getlong(boxes[2], S("fontface")), 2);
}

TEST_F(FontPanel, AClientThatIsNotABoxGetsTheAttributeSetAndTheEditorsFontCallCounts)
{
    client = make_client();
    void *targets[1] = {client};
    // The client serves as its own single target. No patcher is made in this test, so the size
    // must arrive through the object's attribute.
    object_method(fontpanel_getpanel(), S("set"), reinterpret_cast<void *>(1), targets, client);
    object_attr_setfloat(kiv(), S("fontpanelfontsize"), 18);
    EXPECT_EQ(object_attr_getfloat(client, S("fontsize")), 18);

    // The counter keeps running across tests, so only its growth is compared: one call made
    // directly below and one made by opening the text editor give calls + 2.
    const int calls = kiv_floating_test_setfont_calls(nullptr, nullptr);
    fontpanel_client_setfont(client, S("DejaVu Sans"), 9, 1);
    kiv_symbol *name = nullptr;
    double size = 0;
    kiv_int32 face = 0;
    fontpanel_client_getfont(client, &name, &size, &face);
    EXPECT_EQ(name, S("DejaVu Sans"));
    EXPECT_EQ(size, 9);
    EXPECT_EQ(face, 1);
    texteditor_window_seam("fonttest.txt", "text", 1);
    const char *font = nullptr;
    // Besides the count, this fetches the font and size of the latest call, which by now is the
    // editor's and not the "DejaVu Sans" set above.
    EXPECT_EQ(kiv_floating_test_setfont_calls(&font, &size), calls + 2) << "the editor's font goes through it once";
    EXPECT_STREQ(font, "Courier");
}

// A stand-in for a window: "getassoc" answers its content.
struct Window {
    kiv_object ob;
    void *assoc;
};

// Hands out the stored pointer as it is; the window does not own its content, and the tests free
// that separately.
void *window_getassoc(Window *w)
{
    return w->assoc;
}

void *make_window(void *assoc)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("fonttest_window", nullptr, nullptr, sizeof(Window), nullptr, 0);
        class_addmethod(k, kmeth(window_getassoc), "getassoc", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *w = static_cast<Window *>(object_alloc(c));
    // The class is made without a constructor, so the content has to be set here. Null stands for
    // a window with no content.
    w->assoc = assoc;
    return w;
}

TEST_F(FontPanel, TheActiveWindowsClientBecomesThePanelsClient)
{
    client = make_client();
    // An ordinary object without the client attributes, used as the content of a window that must
    // not supply a client.
    void *plain = object_new(S("nobox"), S("linklist"));
    void *front = make_window(client), *other = make_window(plain), *empty = make_window(nullptr);
    object_attr_setobj(kiv(), S("activewindow"), front);
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), client);
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 1) << "its own font target";
    // Moving to a window whose content is no client clears the panel's client; the former one is
    // not kept.
    object_attr_setobj(kiv(), S("activewindow"), other);
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), nullptr) << "not a client window";
    object_attr_setobj(kiv(), S("activewindow"), front);
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), client);
    object_attr_setobj(kiv(), S("activewindow"), empty);
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), nullptr);
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 0) << "no candidate: no targets";
    object_attr_setobj(kiv(), S("activewindow"), front);
    // The client is freed while its window is still the active one, so the panel must drop it
    // without any window change. Setting the member to null keeps TearDown from freeing it again.
    object_free(client);
    client = nullptr;
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), nullptr) << "a freed client is dropped";
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 0);
    object_attr_setobj(kiv(), S("activewindow"), nullptr);
    for (void *w : {front, other, empty})
        object_free(w);
    object_free(plain);
}

TEST(FontPanelLists, FixedWidthModeListsOnlyFixedPitchFonts)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(kiv_floating_test_fontpanel_lists(1, "DejaVu Sans Mono"), 1);
    EXPECT_EQ(kiv_floating_test_fontpanel_lists(1, "DejaVu Sans"), 0);
    EXPECT_EQ(kiv_floating_test_fontpanel_lists(0, "DejaVu Sans Mono"), 1);
    EXPECT_EQ(kiv_floating_test_fontpanel_lists(0, "DejaVu Sans"), 1);
    // With a null name the call returns the length of the list instead of whether a font is in it.
    // Fixed-width mode must give the strictly shorter list.
    EXPECT_LT(kiv_floating_test_fontpanel_lists(1, nullptr), kiv_floating_test_fontpanel_lists(0, nullptr));
}

// Binary mode keeps the bytes as stored, so two results can be compared exactly. A file that can't
// be opened gives an empty string.
std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the first file of that name anywhere below the settings folder, or an empty path.
// XDG_CONFIG_HOME must be set, which the FontPanel suite does before its tests run.
std::filesystem::path find_file(const char *name)
{
    const char *root = std::getenv("XDG_CONFIG_HOME");
    for (const auto &e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().filename() == name)
            return e.path();
    return {};
}

TEST_F(FontPanel, TheFontFilesKeepEveryNameAndAFailedRenameLeavesTheOldFile)
{
    // An uninstalled name stays in the full list and in the file; only the list asked for with 1
    // filters it out.
    fontpanel_addrecentfont(S("fonttest_NotInstalledAnywhere"));
    fontpanel_addrecentfont(S("DejaVu Sans"));
    fontpanel_addrecentfont(S("DejaVu Sans"));
    kiv_dictionary *available = fontpanel_getrecentfonts(1);
    EXPECT_FALSE(dictionary_hasentry(available, S("fonttest_NotInstalledAnywhere")));
    EXPECT_TRUE(dictionary_hasentry(available, S("DejaVu Sans")));
    EXPECT_TRUE(dictionary_hasentry(fontpanel_getrecentfonts(0), S("fonttest_NotInstalledAnywhere")));

    object_method_typed(kiv(), S("favoritefont"), 0, nullptr, nullptr);
    kiv_atom a;
    atom_setsym(&a, S("DejaVu Serif"));
    object_method_typed(kiv(), S("favoritefont"), 1, &a, nullptr);
    object_method_typed(kiv(), S("favoritefont"), 1, &a, nullptr);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys(fontpanel_getfavoritefonts(), &n, &keys);
    int serif = 0;
    for (kiv_atom_long i = 0; i < n; i++)
        serif += keys[i] == S("DejaVu Serif");
    // The key array came from dictionary_getkeys and is given back with the same dictionary and
    // count.
    dictionary_freekeys(fontpanel_getfavoritefonts(), n, keys);
    EXPECT_EQ(serif, 1) << "twice lists it once";

    ASSERT_EQ(fontpanel_writefiles(), 0);
    const auto recent = find_file("recentfonts.kivfonts");
    const auto favourite = find_file("favoritefonts.kivfonts");
    ASSERT_FALSE(recent.empty());
    ASSERT_FALSE(favourite.empty());
    const std::string before = read_file(recent);
    EXPECT_NE(before.find("fonttest_NotInstalledAnywhere"), std::string::npos) << "not from the file";
    EXPECT_NE(read_file(favourite).find("DejaVu Serif"), std::string::npos);

    // Adds a name the old file lacks. Without it, a write that went through could leave the same
    // text, and the comparison below would prove nothing.
    fontpanel_addrecentfont(S("fonttest_Later"));
    file_replace_test_fail_next(KIV_REPLACE_RENAME);
    EXPECT_NE(fontpanel_writefiles(), 0);
    file_replace_test_fail_next(KIV_REPLACE_DONE);
    EXPECT_EQ(read_file(recent), before) << "the old file stays";
}

} // namespace
