// The name table and the help categories as "objectfile" and the category
// messages fill them, the files layer and the reference pages asking it,
// aliases of classes defined from a listed file, the listings, and external
// properties read without running the module.
#include "app_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_sysmem.h>

#include "../files/files_test_util.h"
#include "app/receiver/receiver_internal.h"
#include "kiv_test_patcher.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

using namespace apptest;

namespace {

// Returns the text nametab_filename leaves in the buffer whatever its result, so an unlisted class
// gives back its own name; the 1 or 0 goes to listed when the caller wants it.
std::string filename_of(const char *cls, kiv_int32 *listed = nullptr)
{
    char buf[512];
    kiv_int32 r = nametab_filename(buf, S(cls));
    if (listed)
        *listed = r;
    return buf;
}

// Copies the matched names out before the array is released, since the caller of
// nametab_getmatches has to free it with sysmem_freeptr. The count starts at -1, which lets a test
// tell a written 0 from an output left alone.
std::vector<std::string> matches(const char *text, kiv_int32 prefix, kiv_atom_long *count = nullptr)
{
    kiv_atom_long n = -1;
    kiv_symbol **a = nullptr;
    nametab_getmatches(text, &n, &a, prefix);
    if (count)
        *count = n;
    std::vector<std::string> r;
    for (kiv_atom_long i = 0; i < n && a; i++)
        r.push_back(a[i]->name);
    if (a)
        sysmem_freeptr(a);
    return r;
}

// The test external, loaded once for the process from a folder that lives
// as long: its class keeps the folder it came from.
kiv_class *testext_class()
{
    static filestest::TempDir *dir = new filestest::TempDir; // kept with the class
    // The initialiser runs once, so a failed copy or load is remembered as well and later callers
    // get the same null; the tests using the class assert on it first.
    static kiv_class *c = [] {
        if (std::system(("mkdir -p '" + dir->dir() + "/lib' && cp '" KIV_TEST_EXTERNAL "' '" + dir->dir() +
                         "/lib/kivtestext.kve64'")
                            .c_str()) != 0)
            return static_cast<kiv_class *>(nullptr);
        // The search path holds just this folder during the lookup. Emptying it again keeps the
        // folder out of later searches, while the class stays loaded.
        path_clearsearchpath();
        path_addpath(dir->id("lib"), 0, 0);
        kiv_class *k = class_findbyname(gensym("box"), gensym("kivtestext"));
        path_clearsearchpath();
        return k;
    }();
    return c;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST_F(Receiver, ObjectfileWithTwoAtomsUsesTheFileAsHelpName)
{
    send("objectfile", "nt_alpha nt_alphafile");
    char help[256] = "untouched";
    EXPECT_EQ(nametab_lookup(help, S("nt_alpha")), 1);
    EXPECT_STREQ(help, "nt_alphafile");
    EXPECT_EQ(nametab_helptofile(S("nt_alphafile")), nullptr) << "no help name was given";
    // A listed class with no extra gives the empty symbol; an unlisted one gives null, as the last
    // check shows.
    EXPECT_EQ(nametab_getextra(S("nt_alpha")), S(""));
    send("objectfile", "nt_beta nt_betafile nt_betahelp nt_betaextra");
    EXPECT_EQ(nametab_lookup(help, S("nt_beta")), 1);
    EXPECT_STREQ(help, "nt_betahelp");
    EXPECT_EQ(nametab_helptofile(S("nt_betahelp")), S("nt_betafile"));
    EXPECT_EQ(nametab_getextra(S("nt_beta")), S("nt_betaextra"));
    // not listed: an empty buffer; a null class leaves it alone
    EXPECT_EQ(nametab_lookup(help, S("nt_nobody")), 0);
    EXPECT_STREQ(help, "");
    // Known text in the buffer shows whether the call writes to it: the unlisted class has just
    // emptied it, the null class must not.
    std::strcpy(help, "kept");
    EXPECT_EQ(nametab_lookup(help, nullptr), 0);
    EXPECT_STREQ(help, "kept");
    EXPECT_EQ(nametab_getextra(S("nt_nobody")), nullptr);
}

TEST_F(Receiver, ASecondFileForOneClassWins)
{
    send("objectfile", "nt_gamma nt_first");
    send("objectfile", "nt_gamma nt_second");
    kiv_int32 listed = 0;
    EXPECT_EQ(filename_of("nt_gamma", &listed), "nt_second");
    EXPECT_EQ(listed, 1);
    // both files keep their record of the class
    kiv_symbol *cls = nullptr;
    EXPECT_EQ(nametab_classforfile("nt_first", &cls), 1);
    EXPECT_EQ(cls, S("nt_gamma"));
    EXPECT_EQ(nametab_classforfile("nt_second", &cls), 1);
    EXPECT_EQ(cls, S("nt_gamma"));
    // an unlisted class: its own name, and 0
    EXPECT_EQ(filename_of("nt_unlisted", &listed), "nt_unlisted");
    EXPECT_EQ(listed, 0);
    char buf[8];
    // With no buffer to fill or no class to look up the result is 0, the same as for an unlisted
    // class.
    EXPECT_EQ(nametab_filename(nullptr, S("nt_gamma")), 0);
    EXPECT_EQ(nametab_filename(buf, nullptr), 0);
}

TEST_F(Receiver, ClassForFileWithAndWithoutAnExtension)
{
    send("objectfile", "nt_one nt_shared");
    send("objectfile", "nt_two nt_shared");
    // nt_shared has two classes and the first one listed is returned. The .kve64, .txt and .kivpat
    // endings do not hinder the search; .png does, so that name misses and comes back whole, while
    // nt_none.kve64 misses and comes back as nt_none.
    const struct {
        const char *name;
        kiv_int32 found;
        const char *cls;
    } cases[] = {
        {"nt_shared", 1, "nt_one"},       {"nt_shared.kve64", 1, "nt_one"}, {"nt_shared.txt", 1, "nt_one"},
        {"nt_shared.kivpat", 1, "nt_one"}, {"nt_shared.png", 0, "nt_shared.png"}, {"nt_none.kve64", 0, "nt_none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kiv_symbol *cls = nullptr;
        EXPECT_EQ(nametab_classforfile(c.name, &cls), c.found);
        EXPECT_EQ(cls, S(c.cls));
    }
}

TEST_F(Receiver, MatchesByPrefixAndByContainedText)
{
    // The names probe the rule for ntm_co: xntm_co contains it without starting with it, ntm_other
    // lacks it, and ntm_cOde misses because case counts.
    for (const char *n : {"ntm_counter", "ntm_cordial", "xntm_co", "ntm_other", "ntm_cOde"})
        send("objectfile", std::string(n) + " ntm_file");
    std::vector<std::string> p = matches("ntm_co", 1);
    // Sorted because the order of the matches is not part of what is checked.
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, (std::vector<std::string>{"ntm_cordial", "ntm_counter"}));
    std::vector<std::string> c = matches("ntm_co", 0);
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<std::string>{"ntm_cordial", "ntm_counter", "xntm_co"}));
    kiv_atom_long n = -1;
    EXPECT_TRUE(matches("ntm_zzz", 1, &n).empty());
    EXPECT_EQ(n, 0);
    // one character leaves the outputs as they were
    kiv_atom_long count = 77;
    // The pointer serves as a marker and is not followed: it holds the address of count, so an
    // overwrite by the call would show in the comparison.
    kiv_symbol **array = reinterpret_cast<kiv_symbol **>(&count);
    nametab_getmatches("n", &count, &array, 1);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(array, reinterpret_cast<kiv_symbol **>(&count));
}

TEST_F(Receiver, TheFilesLayerFindsAClassThroughTheTable)
{
    filestest::TempDir t;
    ASSERT_EQ(std::system(("mkdir -p '" + t.dir() + "/ext' && cp '" KIV_TEST_EXTERNAL "' '" + t.dir() +
                           "/ext/nt_libfile.kve64'")
                              .c_str()),
              0);
    path_clearsearchpath();
    ASSERT_EQ(path_addpath(t.id("ext"), 0, 0), 0);
    // a name listed for the file: loading it loads the file, whose class
    // registers; the name becomes an alias only through a class definition
    send("objectfile", "nt_viaextfile nt_libfile");
    // The folder on the search path holds nt_libfile.kve64 and nothing named nt_viaextfile, so an
    // answer here means the listing led to the file.
    EXPECT_NE(external_getobjectproperty(S("nt_viaextfile"), 0, S("oslfactoryexternal")), nullptr);
    path_clearsearchpath();
}

TEST_F(Receiver, ClassesListedForAFileBecomeAliasesOfTheClassItDefines)
{
    send("objectfile", "nt_aliasone nt_deffile");
    send("objectfile", "nt_aliastwo nt_deffile");
    kiv_messlist entry{};
    void *classvar = nullptr;
    // classdef_begin and classdef_end bracket the definition, and both listings are in the table
    // before it starts. The class is named nt_defined, which neither listing mentions; what ties
    // the aliases to it is the file name nt_deffile.
    classdef_begin(&entry, S("nt_deffile"), -1, S("nt_deffile"));
    setup(&classvar, nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_setname("nt_defined", "nt_deffile");
    classdef_end(&classvar);
    EXPECT_NE(class_getifloaded(S("box"), S("nt_defined")), nullptr);
    EXPECT_NE(class_getifloaded(S("box"), S("nt_aliasone")), nullptr);
    EXPECT_NE(class_getifloaded(S("box"), S("nt_aliastwo")), nullptr);
}

TEST_F(Receiver, AReferencePageOfAMultichannelClassIsFoundThroughTheTable)
{
    object_refpage_init();
    // the file of "mc.ntgain~" is listed as a class whose page is a file the
    // multichannel wrapper makes: the page is the wrapped one's
    send("objectfile", "mc.wrapper~ ntgainpage");
    send("objectfile", "mc.ntgain~ ntgain_mcfile");
    send("objectfile", "ntgain_mcfile ntgainpage");
    // Traced: mc.ntgain~ has the file ntgain_mcfile, which as a class has the file ntgainpage;
    // mc.wrapper~ is listed for that same file, so the answer is "mc." joined to ntgainpage.
    EXPECT_EQ(object_refpage_resolve_classname(S("mc.ntgain~")), S("mc.ntgainpage"));
    // a multichannel class whose file is not wrapped keeps its own name
    send("objectfile", "mc.ntplain~ ntplain_file");
    // ntplain_file is not itself listed as a class, so there is no second step to a wrapped page.
    EXPECT_EQ(object_refpage_resolve_classname(S("mc.ntplain~")), S("mc.ntplain~"));
    send("objectfile", "ntpage_class ntpage_help");
    EXPECT_EQ(object_refpage_resolve_classname(S("ntpage_class")), S("ntpage_help"));
    // help is named through the table too
    kivtest::ConsoleMark mark;
    classname_openhelp("ntpage_class");
    EXPECT_TRUE(mark.has("no help file found for ntpage_help"));
}

TEST_F(Receiver, HelpCategoriesComeInTheOrderClassGeneralTextTag)
{
    void *p = kivtest::new_patcher();
    kiv_dictionary *box = dictionary_sprintf("@kivclass newobj @text \"nthc_word 1 2\" @patching_rect 10 10 80 20");
    kiv_dictionary *outer = dictionary_new();
    // newobject_fromdictionary is given the outer dictionary, with the box description under its
    // "box" key. Just the outer one is freed afterwards, as the description was appended into it.
    dictionary_appenddictionary(outer, S("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    freeobject(outer);
    ASSERT_NE(b, nullptr);
    void *subject = jbox_get_object(b);
    // The class name is read from the object that was made, so the test does not depend on which
    // class ends up behind the text nthc_word.
    const std::string cls = object_classname(subject)->name;
    send("classnamehelpcategory", cls + " nthc_never"); // never defined by categoryhelp
    send("texthelpcategory", "nthc_word nthc_text");
    send("categoryhelp", "nthc_class item_c text_c");
    send("categoryhelp", "nthc_text item_t text_t");
    send("categoryhelp", "nthc_text item_t2 text_t2");
    kiv_atom_long n = 0;
    kiv_symbol **texts = nullptr;
    // A null in place of an output means it is not wanted, here the one before the texts. The
    // returned array is the caller's, so it is freed before texts is passed in again.
    helpcategory_collect(b, &n, nullptr, &texts);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(texts[0], S("text_t"));
    EXPECT_EQ(texts[1], S("text_t2"));
    sysmem_freeptr(texts);
    // the class name's categories come first
    send("classnamehelpcategory", cls + " nthc_class");
    helpcategory_collect(b, &n, nullptr, &texts);
    // One text from the class name's category and two from nthc_text make three; the earlier
    // category nthc_never still adds nothing.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(texts[0], S("text_c"));
    EXPECT_EQ(texts[1], S("text_t"));
    EXPECT_EQ(texts[2], S("text_t2"));
    sysmem_freeptr(texts);
    // the count without an array
    helpcategory_collect(b, &n, nullptr, nullptr);
    EXPECT_EQ(n, 3);
    // a patcher's first tag
    send("taghelpcategory", "nthc_tag nthc_tagged");
    send("categoryhelp", "nthc_tagged item_g text_g");
    void *sub = kivtest::new_patcher();
    object_attr_setsym(sub, S("tags"), S("nthc_tag"));
    // The patcher itself is passed here instead of a box, and its tag nthc_tag leads through
    // nthc_tagged to the single text_g.
    helpcategory_collect(sub, &n, nullptr, &texts);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(texts[0], S("text_g"));
    sysmem_freeptr(texts);
    freeobject(sub);
    freeobject(p);
}

TEST_F(Receiver, ExternsListsClassesFromAFolder)
{
    kiv_class *c = testext_class();
    ASSERT_NE(c, nullptr);
    kivtest::ConsoleMark mark;
    send("externs");
    std::vector<std::string> lines = mark.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Installed external objects");
    // The listing shows the folder by the name in its path record, so the expected line is built
    // from the class's own path: a space, the folder name, then /kivtestext.
    const kiv_pathrecord *rec = path_indexlookup(class_getpath(c));
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(mark.has(std::string(" ") + rec->name + "/kivtestext"));
    EXPECT_FALSE(mark.has(" newobj")) << "built-in classes are not listed";
}

TEST_F(Receiver, PathsAndFactoryMarks)
{
    filestest::TempDir t;
    ASSERT_EQ(std::system(("mkdir -p '" + t.dir() + "/res/sub' && cp '" KIV_TEST_EXTERNAL "' '" + t.dir() +
                           "/res/factory.kve64' && cp '" KIV_TEST_MARKER_EXTERNAL "' '" + t.dir() +
                           "/res/sub/other.kve64'")
                              .c_str()),
              0);
    kivtest::ConsoleMark mark;
    receiver_reportnonfactory_folder(t.id("res"));
    // factory.kve64 goes unreported while other.kve64 is named, which also shows that the walk
    // goes down into sub.
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"other.kve64: non-factory external"}));
    path_clearsearchpath();
    ASSERT_EQ(path_addpath(t.id("res"), 0, 0), 0);
    // A fresh mark, so that the indexes below count from the output of "paths" and not from the
    // report above.
    kivtest::ConsoleMark paths;
    send("paths");
    std::vector<std::string> l = paths.lines();
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[0], "-- startup paths:");
    // The second heading follows the first at once, so no startup path is listed. The search path
    // was emptied and given one folder, which is why the next line is that folder.
    EXPECT_EQ(l[1], "-- search paths:");
    EXPECT_EQ(l[2], t.dir() + "/res");
    EXPECT_TRUE(paths.has("-- current default paths:"));
    path_clearsearchpath();
}

TEST_F(Receiver, PrintpropertyReadsTheClassFile)
{
    ASSERT_NE(testext_class(), nullptr);
    kivtest::ConsoleMark mark;
    send("printproperty", "kivtestext version");
    send("printproperty", "kivtestext nothere");
    send("printproperty", "nt_noclass version");
    // Three requests give one line: neither the missing property nor the missing class prints
    // anything.
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"property version of kivtestext is 99.0.0"}));
}

TEST(ExternalPropertiesWithoutRunning, ReadingAPropertyRunsNoCodeOfTheModule)
{
    kivtest::ensure_kernel();
    filestest::TempDir t;
    const std::string module = t.dir() + "/m/marker.kve64";
    const std::string marker = t.dir() + "/ran";
    ASSERT_EQ(std::system(("mkdir -p '" + t.dir() + "/m' && cp '" KIV_TEST_MARKER_EXTERNAL "' '" + module + "'")
                              .c_str()),
              0);
    // The module leaves its mark at the path in this variable, so it is set before the property is
    // read; otherwise a run of its code would go unnoticed.
    ASSERT_EQ(setenv("KIV_TEST_MARKER", marker.c_str(), 1), 0);
    EXPECT_EQ(external_getobjectproperty(S("marker.kve64"), t.id("m"), S("flavour")), S("marker"));
    // This has to come before the dlopen below, which creates the same file.
    EXPECT_FALSE(exists(marker)) << "the module's code ran";
    // the fixture does leave its mark when it is loaded as code
    void *h = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(exists(marker));
    dlclose(h);
    unsetenv("KIV_TEST_MARKER");
}
