// Translation: lookups, the two file formats, start-up from a folder, the
// choice of language, sprintf_tr's format check and mayquote.
#include <gtest/gtest.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kiv_test_env.h"
#include "settings/translation_internal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

kiv_symbol *S(const char *t) { return gensym(t); }

// Binary mode keeps line ends as given, which matters to a parser that treats carriage returns as
// data. The stream is closed at the end of the statement, so the file is complete on return.
void write(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives each test an empty translation state and a folder of its own under the temporary
// directory. The translation table, the chosen name and the console lines are shared by the
// process, so SetUp clears them all.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
        translation_reset();
        // The process id and the test name keep test programs that run at the same time out of
        // each other's files.
        root = fs::temp_directory_path() / ("kivtr-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override
    {
        translation_reset();
        fs::remove_all(root);
    }
    // Only builds the three paths and creates nothing, so a test that writes no files starts with
    // folders that do not exist.
    TranslationFolders folders()
    {
        return {(root / "translations").string(), (root / "settings").string(), (root / "resources").string()};
    }
    // A German translation of two files, chosen in the settings.
    void make_german(const char *chosen = "Deutsch (de)")
    {
        // "Save" is in both German files, with different values, to show which file wins. The
        // quoted pair has commas inside its fields.
        write(root / "translations/de/a.csv", "Open,Öffnen\nSave,Sichern\n\"Close, all\",\"Alle, schließen\"\n");
        // The last two pairs are there to be refused as formats: one changes %s to %ld, the other
        // adds %n.
        write(root / "translations/de/b.txt", "\"Save\" \"Speichern\"\n\"Items: %ld\" \"Einträge: %ld\"\n"
                                              "\"Bad %s\" \"Schlecht %ld\"\n\"Count %d\" \"Zahl %d%n\"\n");
        write(root / "translations/fr/a.csv", "Open,Ouvrir\n");
        write(root / "translations/de/versioninfo.json", "{\"version\": 3}");
        write(root / "settings/translation2.kivpref", std::string("{\"current_translation\": \"") + chosen + "\"}");
    }
    fs::path root;
};

// Starts from an empty table for each line, so no earlier case can answer. A key that was not
// stored comes back as itself, which is how a dropped record shows.
std::string sym_after_csv(const char *line, const char *key)
{
    translation_reset();
    translation_parse_csv(line);
    return symbol_tr(S(key))->name;
}

} // namespace

TEST_F(Translation, EnglishLeavesEverythingAlone)
{
    translation_start(folders()); // no folders at all
    EXPECT_EQ(translation_iscurrent(), 0);
    EXPECT_EQ(translation_getcurrentname(), S("English (en)"));
    const char *text = "Open Recent";
    // Compares pointers: without a translation the caller gets its own string back, not a copy.
    EXPECT_EQ(str_tr(text), text);
    EXPECT_EQ(symbol_tr(S("Open")), S("Open"));
    EXPECT_EQ(symbol_tr(nullptr), nullptr);
    EXPECT_EQ(gensym_tr("Open"), S("Open"));
    char buf[64];
    EXPECT_EQ(sprintf_tr(buf, "n=%d", 42), 4);
    EXPECT_STREQ(buf, "n=42");
}

TEST_F(Translation, CsvRecords)
{
    struct Case {
        const char *line, *key, *value;
    } cases[] = {
        {"\"Open\",\"Öffnen\"", "Open", "Öffnen"},
        {"Open,Öffnen", "Open", "Öffnen"},
        {"\"a, b\",\"c, d\"", "a, b", "c, d"},
        {"\"say \"\"hi\"\"\",x", "say \"hi\"", "x"},
        {"one,two,three", "one", "three"},
        {"lonely", "lonely", ""},
        {"first,1\nlast,2", "last", "2"}, // no line feed after the last record
        {"cr,x\r\n", "cr", "x\r"},
        {"\"open,y", "\"open,y", "\"open,y"}, // an unfinished quoted field is dropped
    };
    for (const Case &c : cases)
        EXPECT_EQ(sym_after_csv(c.line, c.key), c.value) << c.line;
}

TEST_F(Translation, QuotedPairs)
{
    // Text outside the quotes, such as junk and the comma, is skipped, and a backslash keeps a
    // quote inside its string.
    translation_parse_text("junk \"Open\" , \"Öffnen\"\n\"esc \\\"q\\\"\" \"E \\\"Q\\\"\"\n"
                           "\"50% off\" \"a% b\"\n\"end %\" \"x %\"\n\"Last\" \"no close");
    EXPECT_EQ(symbol_tr(S("Open")), S("Öffnen"));
    EXPECT_EQ(symbol_tr(S("esc \"q\"")), S("E \"Q\""));
    // The blank after the percent sign moves in front of it, in key and translation alike: "50%
    // off" is stored as "50 %off", so the spelling from the file is not the one to look up.
    EXPECT_EQ(symbol_tr(S("50 %off")), S("a %b")); // blank before %, none after it
    EXPECT_EQ(symbol_tr(S("end %")), S("x %"));
    EXPECT_EQ(symbol_tr(S("Last")), S("Last")); // never closed: not stored
    // The key of 4001 characters is too long and is dropped with its partner "y". Reading then
    // goes on in step, so the next pair is still matched correctly.
    std::string big = "\"" + std::string(4001, 'x') + "\" \"y\" \"after\" \"danach\"";
    translation_parse_text(big.c_str());
    EXPECT_EQ(symbol_tr(S(std::string(4001, 'x').c_str())), S(std::string(4001, 'x').c_str()));
    EXPECT_EQ(symbol_tr(S("after")), S("danach"));
}

TEST_F(Translation, StartUpReadsTheChosenFolderLastFileWins)
{
    make_german();
    translation_start(folders());
    ASSERT_EQ(translation_iscurrent(), 1);
    EXPECT_EQ(translation_getcurrentname(), S("Deutsch (de)"));
    EXPECT_EQ(symbol_tr(S("Open")), S("Öffnen"));
    // Files are read in name order and a later entry replaces an earlier one with the same key.
    EXPECT_EQ(symbol_tr(S("Save")), S("Speichern")); // b.txt sorts after a.csv
    EXPECT_EQ(symbol_tr(S("Close, all")), S("Alle, schließen"));
    EXPECT_STREQ(str_tr("Open"), "Öffnen");
    const char *unknown = "Unknown text";
    EXPECT_STREQ(str_tr(unknown), unknown);
    EXPECT_EQ(gensym_tr("Save"), S("Speichern"));
    // Accepts the bare code or the full display name and returns the code. A language without a
    // folder gives null, even if its name is well formed.
    EXPECT_EQ(translation_findbyname(S("de")), S("de"));
    EXPECT_EQ(translation_findbyname(S("Deutsch (de)")), S("de"));
    EXPECT_EQ(translation_findbyname(S("Español (es)")), nullptr);
    char *vals = translation_enumvals();
    // English comes first although it has no folder. Each name is quoted because it contains a
    // blank and would otherwise split in two. The caller frees the string.
    EXPECT_STREQ(vals, "\"English (en)\" \"Deutsch (de)\" \"Français (fr)\"");
    sysmem_freeptr(vals);
}

TEST_F(Translation, StartUpReadsTheChosenTranslationsPackages)
{
    make_german();
    write(root / "translations/de/packages/Klangwerk/package-info.json", "{\"name\": \"Klangwerk\"}");
    write(root / "translations/fr/packages/Autre/package-info.json", "{\"name\": \"Autre\"}");
    translation_start(folders());
    ASSERT_EQ(translation_iscurrent(), 1);
    EXPECT_EQ(symbol_tr(S("Open")), S("Öffnen"));
    auto *table = static_cast<kiv_dictionary *>(packages_gettranslationtable());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dictionary_hasentry(table, S("Klangwerk")), 1);
    EXPECT_EQ(dictionary_hasentry(table, S("Autre")), 0); // not the chosen translation
}

TEST_F(Translation, StoredCodeAndUnknownNames)
{
    // The settings may hold the bare code instead of the display name; both choose the same
    // folder.
    make_german("de");
    translation_start(folders());
    EXPECT_EQ(translation_iscurrent(), 1);
    translation_reset();
    // Writes the settings again with a code that has no folder. The start then falls back to
    // English instead of failing.
    make_german("xx");
    translation_start(folders());
    EXPECT_EQ(translation_iscurrent(), 0);
    EXPECT_EQ(symbol_tr(S("Open")), S("Open"));
}

TEST_F(Translation, SprintfTrChecksTheTranslatedFormat)
{
    make_german();
    translation_start(folders());
    char buf[128];
    EXPECT_EQ(sprintf_tr(buf, "Items: %ld", 7L), 8);
    // The caller sized its buffer for the English text, and sprintf_tr is given no size. "Items:
    // 7" has 8 bytes, so the translation is cut to 8, where "ä" counts as two.
    EXPECT_STREQ(buf, "Einträg"); // cut to the English length, 8 bytes
    EXPECT_EQ(sprintf_tr(buf, "Bad %s", "x"), 5);
    EXPECT_STREQ(buf, "Bad x"); // %ld for %s: English
    EXPECT_EQ(sprintf_tr(buf, "Items: %ld", 123456L), 13);
    EXPECT_STREQ(buf, "Einträge: 12"); // never past the English length
    char small[6];
    EXPECT_EQ(snprintf_tr(small, sizeof small, "Items: %ld", 123L), 5);
    // Room for 5 bytes and the terminator; the two-byte "ä" would come next.
    EXPECT_STREQ(small, "Eintr");
    // Makes sure the entry was stored, so the English result below comes from the refused format
    // and not from a missing translation. %n would write through an argument the caller never
    // passed.
    ASSERT_NE(symbol_tr(S("Count %d")), S("Count %d"));
    EXPECT_EQ(sprintf_tr(buf, "Count %d", 5), 7);
    EXPECT_STREQ(buf, "Count 5"); // a translation with %n is not used
}

TEST_F(Translation, SetRecordsTheChoice)
{
    make_german();
    translation_start(folders());
    EXPECT_TRUE(translation_isstarting());
    kiv_atom a;
    atom_setsym(&a, S("fr"));
    translation_prefset(nullptr, nullptr, 1, &a); // before the preferences are read: nothing
    EXPECT_EQ(translation_getcurrentname(), S("Deutsch (de)"));
    // From here on the setter takes effect; the same call a few lines above changed nothing.
    translation_prefsevent(1, 0);
    translation_prefset(nullptr, nullptr, 1, &a);
    EXPECT_EQ(translation_getcurrentname(), S("fr"));
    EXPECT_EQ(symbol_tr(S("Open")), S("Öffnen")); // the table keeps the language read at start
    // An unknown name returns an error, leaves the choice as it was and posts one console line,
    // which is read back below.
    EXPECT_NE(translation_set(S("Klingon (tlh)")), 0);
    EXPECT_EQ(translation_getcurrentname(), S("fr"));
    kiv_console_line line;
    char text[128];
    ASSERT_GT(console_lines_count(), 0);
    console_lines_get(console_lines_count() - 1, &line, text, sizeof text);
    EXPECT_STREQ(text, "Klingon (tlh): no such translation");
    ASSERT_EQ(translation_set(S("")), 0);
    // Until the next start the name is kept with its quotes, as it was recorded; after the restart
    // the getter gives it without them.
    EXPECT_EQ(translation_getcurrentname(), S("\"English (en)\""));
    // No temporary file may stay behind next to the settings once the choice is saved.
    EXPECT_FALSE(fs::exists(root / "settings/translation2.kivpref.tmp"));
    translation_reset();
    translation_start(folders()); // the next start reads translation2.kivpref
    EXPECT_EQ(translation_iscurrent(), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // With both pointers empty the getter allocates the atom itself, so the test has to free it.
    ASSERT_EQ(translation_prefget(nullptr, nullptr, &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), S("English (en)"));
    sysmem_freeptr(av);
}

// A display name matches the bare code in its brackets, and quotes around a name make no
// difference. Sharing only the beginning is not enough, as German and Germanic show.
TEST_F(Translation, CodesMatch)
{
    struct Case {
        const char *a, *b;
        int match;
    } cases[] = {
        {"English (en)", "en", 1},      {"English (en)", "\"English (en)\"", 1}, {"Deutsch (de)", "English (en)", 0},
        {"zh-CN", "zh-TW", 0},          {"zh-TW", "Chinese (zh-CN)", 1},       {"de", "de", 1},
        {"German", "Germanic", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translation_codesmatch(S(c.a), S(c.b)), c.match) << c.a << " / " << c.b;
}

TEST_F(Translation, MayquoteGivesOneAtom)
{
    struct Case {
        const char *in;
        bool same;
    } cases[] = {
        {"Inspector", true},       {"", true},           {"\"Open Recent\"", true}, {"Open Recent", false},
        {"say \"hi\" now", false}, {"a;b", false},       {"x,y", false},            {"back\\slash", false},
        {"tab\there", false},      {"\"a\" \"b\"", false}, {"\"half", false},
    };
    for (const Case &c : cases) {
        const char *out = mayquote(c.in);
        // Compares pointers: text that already reads as one atom comes back as the same string,
        // anything else as a new quoted one.
        EXPECT_EQ(out == c.in, c.same) << c.in;
        if (!*c.in)
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, out), 0);
        EXPECT_EQ(ac, 1) << c.in << " -> " << out;
        // The value is compared only where quotes were added. Text that came in quoted loses its
        // quotes in parsing, so its atom would not equal the input.
        if (!c.same && ac == 1) {
            EXPECT_STREQ(atom_getsym(av)->name, c.in) << out;
        }
        sysmem_freeptr(av);
    }
}

TEST_F(Translation, OneFileLoadsByNameInAFolder)
{
    write(root / "extra/more.csv", "Quit,Beenden\n");
    short folder = 0;
    char name[512];
    // Splits the full path into a folder number and a file name, the form translation_loadfile
    // takes. No start-up is needed first: the file goes straight into the table.
    ASSERT_EQ(path_frompathname((root / "extra/more.csv").string().c_str(), &folder, name), 0);
    EXPECT_EQ(translation_loadfile("more.csv", folder), 0);
    EXPECT_EQ(symbol_tr(S("Quit")), S("Beenden"));
    EXPECT_EQ(translation_loadfile("missing.csv", folder), -1);
    EXPECT_EQ(translation_loadfile(nullptr, folder), -1);
}

TEST_F(Translation, NativeNamesAreWrittenIntoTheCallersBuffer)
{
    char text[KIV_TRANSLATION_NAME_MAX];
    ASSERT_EQ(translation_nativename("de", text), 0);
    EXPECT_STREQ(text, "Deutsch");
    EXPECT_EQ(translation_nativename("zz", text), -1);
    // A failed lookup empties the buffer, so the "Deutsch" from the call before cannot be taken
    // for an answer.
    EXPECT_STREQ(text, "");
    // a small buffer cuts on a whole character
    char small[4];
    ASSERT_EQ(translation_nativename_sized("fr", small, sizeof small), 0);
    EXPECT_STREQ(small, "Fra");
    char tiny[4];
    ASSERT_EQ(translation_nativename_sized("ru", tiny, sizeof tiny), 0);
    // Three usable bytes hold one two-byte letter and half of the next; the half is left out.
    EXPECT_STREQ(tiny, "\xD0\xA0"); // the first Cyrillic letter, whole
    char *code = nullptr;
    char name[KIV_TRANSLATION_NAME_MAX];
    // The code is allocated for the caller, who must free it, while the name goes into the
    // caller's own buffer. Only the presence of a code is checked, since the language depends on
    // the machine.
    translation_userlanguage(&code, name);
    ASSERT_NE(code, nullptr);
    sysmem_freeptr(code);
}
