// Opening, loading and closing projects, their default folders and their
// search paths. The program runs with a home folder of its own, whose
// user-dirs file names the documents and desktop folders.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../projects/project_test_util.h"
#include "kernel/builtin.h"
#include "kiv_test_patcher.h"

using projtest::TempDir;

namespace {

// The home folder of the whole program, set before anything reads it.
struct Home {
    std::string dir;
    Home()
    {
        // mkdtemp replaces the six X's in place, so the template must be a writable array;
        // afterwards it holds the finished name.
        char tmpl[] = "/tmp/kivhome.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("HOME", dir.c_str(), 1);
        // Values inherited from the caller's environment are removed, so that the folders come
        // from the user-dirs file written below.
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
            unsetenv(v);
        mkdir((dir + "/.config").c_str(), 0700);
        mkdir((dir + "/Dokumente").c_str(), 0700);
        mkdir((dir + "/Schreibtisch").c_str(), 0700);
        // $HOME is written literally and left to the reader to expand. The names differ from
        // Desktop and Documents, so a test that expects Dokumente or Schreibtisch passes only if
        // this file was read.
        std::ofstream(dir + "/.config/user-dirs.dirs") << "# written by the test\n"
                                                          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    }
    ~Home()
    {
        // The fallback "/tmp" has 4 characters and is never removed; a made name such as
        // "/tmp/kivhome.Ab12Cd" has 19 and is.
        if (dir.size() > 5)
            std::system(("rm -rf '" + dir + "'").c_str());
    }
};
const Home g_home;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A folder's absolute name.
std::string folder_text(short path)
{
    char out[KIV_PATH_MAX] = "";
    if (path_topathname(path, "", out) != 0)
        return {};
    std::string s = out;
    // The length test keeps the root: "/tmp/a/" becomes "/tmp/a", while "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Runs deferred work until nothing is pending. The limit of 200 rounds ends the loop even if a
// task keeps queueing itself again.
void pump()
{
    for (int i = 0; i < 200 && defer_pendingcount() > 0; i++)
        mainthread_pump_run(5);
}

kiv_linklist *open_projects()
{
    return static_cast<kiv_linklist *>(static_cast<void *>(S("##currently_open_projects##")->thing));
}

kiv_int32 open_count()
{
    kiv_linklist *l = open_projects();
    return l ? linklist_getsize(l) : 0;
}

// The open project of that name, or null.
t_project *open_named(const char *name)
{
    kiv_linklist *l = open_projects();
    for (kiv_int32 i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++) {
        auto *p = static_cast<t_project *>(linklist_getindex(l, i));
        // Equal texts give the same symbol pointer, so this is an exact comparison that tells
        // upper from lower case: "song" does not find "Song".
        if (p && p->name == S(name))
            return p;
    }
    return nullptr;
}

// Frees every open project (the list goes with the last one).
void close_all()
{
    // The list is fetched again in each round, because a pointer kept from before would dangle
    // once the last project is freed.
    while (kiv_linklist *l = open_projects()) {
        void *p = linklist_getindex(l, 0);
        if (!p)
            break;
        object_free(p);
    }
    // Frees can queue further work; running it here keeps it from reaching into the next test.
    pump();
}

// A project file in a folder: its items (top-level patchers given by name).
void write_project(const TempDir &t, const std::string &folder, const std::string &name,
                   const std::string &body = "")
{
    // A body is joined with a comma, giving { "name" : "Song", "version" : 1, "contents" : ... };
    // an empty one adds none, since JSON allows no comma before the closing brace.
    t.write(folder + "/" + name + ".kivproj", "{ \"name\" : \"" + name + "\", \"version\" : 1" +
                                                  (body.empty() ? std::string() : ", " + body) + " }");
}

// The receiver of the open actions: counts "hello" and remembers whether the
// project's top-level patcher was open by then.
struct Probe {
    kiv_object ob;
};
int g_hellos = 0;
bool g_patcher_was_open = false;

// The project is looked up by fixed names through the open list, not from the message. The flag
// therefore tells something only for a project "Song" with an item "main.kivpat"; a missing
// project or item leaves it false.
void *probe_hello(Probe *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    g_hellos++;
    t_project *x = open_named("Song");
    project_item *item = x ? project_finditem_named(x, "main.kivpat") : nullptr;
    g_patcher_was_open = item && item->document;
    return nullptr;
}

// Binds the probe to the symbol prj05probe, which is how a line "prj05probe hello 1;" in an action
// file reaches it, and clears the results of the previous run.
void bind_probe()
{
    // The static lambda registers the class once per program; later calls reuse it, so the same
    // name is not registered twice.
    static kiv_class *c = [] {
        kiv_class *k = class_new("prj05probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, kmeth(probe_hello), "hello", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    static void *probe = object_alloc(c);
    S("prj05probe")->thing = static_cast<kiv_object *>(probe);
    g_hellos = 0;
    g_patcher_was_open = false;
}

const char *kMainPatcher = "{ \"patcher\" : { \"boxes\" : [], \"lines\" : [] } }";

std::vector<std::string> g_edited;
// Takes the place of the text editor through project_settexteditor_seam and notes each request as
// name@folder, for example "openactions.txt@/tmp/x/song".
void record_editor(const char *name, short path)
{
    g_edited.push_back(std::string(name) + "@" + folder_text(path));
}

// TearDown runs before the member t is destroyed, so projects are closed while their temporary
// folder still exists, even after a failed ASSERT.
class ProjectOpen : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { close_all(); }
    TempDir t;
};

} // namespace

// ---- opening ----

TEST_F(ProjectOpen, TheFileMustSitInAFolderOfItsName)
{
    // Whether a file opens depends on the folder's name, compared without case, being the start of
    // the file's name: "song" begins "Songs", "Other" does not begin "Song".
    struct Case {
        const char *folder, *file;
        bool opens;
    } cases[] = {
        {"song", "Song", true},   // case folded
        {"Other", "Song", false}, // another folder
        {"song", "Songs", true},  // the folder's name begins the file's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
        write_project(t, c.folder, c.file);
        kivtest::ConsoleMark mark;
        kiv_int32 before = open_count();
        std::string file = std::string(c.file) + ".kivproj";
        t_project *x = project_open(file.c_str(), t.id(c.folder));
        EXPECT_EQ(x != nullptr, c.opens);
        EXPECT_EQ(open_count(), before + (c.opens ? 1 : 0));
        std::string moved = "project '" + file + "' is probably not in its project folder (which should have the same name)";
        std::string kept = "to avoid unwanted side effects, project '" + file + "' will not be loaded.";
        EXPECT_EQ(mark.has(moved), !c.opens);
        EXPECT_EQ(mark.has(kept), !c.opens);
        if (x) {
            EXPECT_EQ(x->name, S(c.file));
            EXPECT_EQ(project_getprojectfolder(x), t.id(c.folder));
        }
        close_all();
    }
}

TEST_F(ProjectOpen, UnsafeFoldersAreRefused)
{
    const std::string home = g_home.dir;
    t.sub("x/Desktop");
    mkdir((home + "/Schreibtisch/inside").c_str(), 0700);
    struct Case {
        std::string folder;
        bool made;
    } cases[] = {
        {home, false},                          // the home folder
        {home + "/Schreibtisch", false},        // the desktop folder of the user-dirs file
        {t.dir() + "/x/Desktop", false},        // a folder named Desktop
        {"/", false},                           // ends in "/"
        {home + "/Schreibtisch/inside", true},  // a folder on the desktop
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", c.folder.c_str());
        short id = path_addrecord(&rec);
        ASSERT_NE(id, 0);
        kivtest::ConsoleMark mark;
        t_project *x = project_new(S("Moved"), id, 1);
        EXPECT_EQ(x != nullptr, c.made);
        std::string where = folder_text(id);
        EXPECT_EQ(mark.has("The project 'Moved' appears to have been moved to an inappropriate location (" + where + ")."),
                  !c.made);
        EXPECT_EQ(mark.has("Please put the Moved.kivproj file back in its original enclosing folder and try again."),
                  !c.made);
        if (x)
            object_free(x);
    }
    kivtest::ConsoleMark mark;
    EXPECT_EQ(project_new(S(""), t.id("x"), 1), nullptr);
    EXPECT_TRUE(mark.has("a project without a name is like a day without sunshine. fatal."));
}

TEST_F(ProjectOpen, OpeningTwiceGivesTheFirstProject)
{
    write_project(t, "song", "Song");
    t_project *a = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(a, nullptr);
    // The same pointer comes back and the list keeps one entry, so a single object_free closes the
    // project for good.
    EXPECT_EQ(project_open("Song.kivproj", t.id("song")), a);
    EXPECT_EQ(open_count(), 1);
    // the list is the value of its symbol while it holds a project
    object_free(a);
    EXPECT_EQ(open_projects(), nullptr);
}

TEST_F(ProjectOpen, OpenActionsRunOnceAfterTheTopLevelPatchersAreQueued)
{
    bind_probe();
    t.write("song/main.kivpat", kMainPatcher);
    write_project(t, "song", "Song",
                  "\"contents\" : { \"patchers\" : { \"main.kivpat\" : { \"kind\" : \"patcher\", \"local\" : 1, "
                  "\"toplevel\" : 1 } } }");
    t.write("song/openactions.txt", "prj05probe hello 1;\n");
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_hellos, 0); // deferred
    pump();
    EXPECT_EQ(g_hellos, 1);
    // The flag was taken inside hello, so it proves the order: the patcher was open before the
    // action ran.
    EXPECT_TRUE(g_patcher_was_open);
    pump();
    EXPECT_EQ(g_hellos, 1);

    // no file runs nothing
    bind_probe();
    write_project(t, "quiet", "Quiet");
    ASSERT_NE(project_open("Quiet.kivproj", t.id("quiet")), nullptr);
    pump();
    EXPECT_EQ(g_hellos, 0);
}

TEST_F(ProjectOpen, ShowOpenActionsMakesTheFileWhenMissing)
{
    g_edited.clear();
    // With the seam set, the command calls record_editor instead of an editor. The seam is global
    // to the program and is set back at the end of the test.
    project_settexteditor_seam(record_editor);
    write_project(t, "song", "Song");
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    kiv_atom rv;
    EXPECT_EQ(object_handlecommand(x, S("showopenactions"), 0, nullptr, &rv), 1);
    std::string file = t.dir() + "/song/openactions.txt";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    kiv_fileinfo info{};
    ASSERT_EQ(path_fileinfo_internal(&info, t.id("song"), "openactions.txt"), 0);
    EXPECT_EQ(info.type, KIV_TYPE_TEXT);
    ASSERT_EQ(g_edited.size(), 1u);
    EXPECT_EQ(g_edited[0], "openactions.txt@" + t.dir() + "/song");
    // an existing file is kept as it is
    std::ofstream(file) << "prj05probe hello;\n";
    EXPECT_EQ(object_handlecommand(x, S("showopenactions"), 0, nullptr, &rv), 1);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "prj05probe hello;\n");
    project_settexteditor_seam(nullptr);
}

// ---- lifecycle ----

TEST_F(ProjectOpen, ClosingTheWindowKeepsTheProjectUntilItsPatcherCloses)
{
    t.write("song/main.kivpat", kMainPatcher);
    write_project(t, "song", "Song",
                  "\"contents\" : { \"patchers\" : { \"main.kivpat\" : { \"kind\" : \"patcher\", \"local\" : 1 } } }");
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    // An address can be reused after a free; the serial taken now lets object_islive tell this
    // project from a later object at the same place.
    uint64_t serial = object_serial(x);
    // Names are matched without case, and an item that is already open gives back its document
    // instead of a second one, so opendocuments stays 1.
    void *doc = project_openpatcherbyname(x, "MAIN.kivpat");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(project_openpatcherbyname(x, "main.kivpat"), doc);
    EXPECT_EQ(object_attr_getobj(doc, S("project")), x);
    EXPECT_EQ(x->opendocuments, 1);
    // A plain patcher plays the project window. Registering the project with it makes its free
    // send a notification, which clears windowpatcher.
    void *window = kivtest::new_patcher();
    x->windowpatcher = window;
    object_attach_byptr_register(x, window, S("nobox"));
    object_free(window);
    pump();
    ASSERT_TRUE(object_islive(x, serial));
    EXPECT_EQ(x->windowpatcher, nullptr);
    object_free(doc);
    EXPECT_EQ(x->opendocuments, 0);
    EXPECT_EQ(project_finditem_named(x, "main.kivpat")->document, nullptr);
    // With the window gone and the count at 0, the project is marked and queued rather than freed
    // inside the call that closed the document.
    EXPECT_TRUE(x->freepending);
    EXPECT_GT(defer_pendingcount(), 0);
    EXPECT_TRUE(object_islive(x, serial)); // freed later, on the main thread
    pump();
    EXPECT_FALSE(object_islive(x, serial));
    EXPECT_EQ(open_count(), 0);
}

TEST_F(ProjectOpen, ReloadAndAWindowCloseInOneTurnFreeOnce)
{
    write_project(t, "song", "Song");
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    uint64_t serial = object_serial(x);
    void *window = kivtest::new_patcher();
    x->windowpatcher = window;
    object_attach_byptr_register(x, window, S("nobox"));
    kiv_atom rv;
    // Three requests to free the same project meet before the queue runs: the reload, the window's
    // free and the direct project_deferfree. They must end in one free, since a second would work
    // on released memory.
    object_handlecommand(x, S("reloadproject"), 0, nullptr, &rv);
    object_free(window); // the window's free defers freeing too
    // a second window close of the same project queues nothing more
    project_deferfree(x);
    pump();
    EXPECT_FALSE(object_islive(x, serial));
    // Looked up by name because the reload makes a new project object; x is dead by now and serves
    // merely as an address for object_islive.
    t_project *again = open_named("Song");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(object_islive(again, object_serial(again)));
    EXPECT_EQ(open_count(), 1);
}

TEST_F(ProjectOpen, DeviceProjectsAndEmbedding)
{
    void *device = kivtest::new_patcher();
    t_project *first = project_newfromdevicepatcher(S("Bass.akvd"), device);
    ASSERT_NE(first, nullptr);
    // getfoldername fills the caller's buffer: "Bass.akvd" loses its extension and gains "
    // Project".
    char folder[KIV_FILENAME_MAX] = "";
    object_method(first, S("getfoldername"), folder);
    EXPECT_STREQ(folder, "Bass Project");
    EXPECT_EQ(object_attr_getobj(device, S("project")), first);
    EXPECT_TRUE(first->hideprojectwindow);
    // The device patcher is an item of its own project: already open, so it counts as one
    // document, and without a folder because it is embedded rather than a file of the project.
    project_item *self = project_finditem_named(first, "Bass.akvd");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->document, device);
    EXPECT_EQ(self->folder, kProjectNoFolder);
    EXPECT_EQ(first->opendocuments, 1);

    // a save of the device patcher tells its project the folder
    ASSERT_EQ(jpatcher_saveto(device, nullptr, "bass.kivpat", t.id("dev")), 0);
    EXPECT_EQ(short(object_attr_getlong(first, S("pluginvol"))), t.id("dev"));

    // The serial has to be taken before the second call, which frees the first project.
    uint64_t serial = object_serial(first);
    kivtest::ConsoleMark mark;
    t_project *second = project_newfromdevicepatcher(S("Bass.akvd"), device);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(mark.has("existing project found while embedding project in patcher. freeing, but this should be "
                         "investigated."));
    EXPECT_FALSE(object_islive(first, serial));
    EXPECT_EQ(object_attr_getobj(device, S("project")), second);
    uint64_t second_serial = object_serial(second);
    object_free(device); // the device goes: its project follows
    pump();
    EXPECT_FALSE(object_islive(second, second_serial));

    // from a dictionary: the device's name or nothing
    void *unnamed = kivtest::new_patcher();
    kivtest::ConsoleMark none;
    EXPECT_EQ(project_newfromdevicedictionary(unnamed, nullptr), nullptr);
    EXPECT_TRUE(none.has("device project: device patcher has no name!"));
    // The name is read from the patcher's obex, so storing it there is what turns the refused call
    // above into one that succeeds.
    object_obex_store(unnamed, S("##devicename##"), S("Lead.akvd"));
    t_project *lead = project_newfromdevicedictionary(unnamed, nullptr);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->name, S("Lead.akvd"));
    object_free(lead);
    object_free(unnamed);
    pump();
}

// ---- default folders ----

TEST_F(ProjectOpen, TheDefaultFolders)
{
    char path[KIV_PATH_MAX];
    // The second argument picks the folder: 0 for projects, 1 for devices. Both lie in the
    // documents folder of the user-dirs file.
    project_getprojectsfolderpath(path, 0);
    const std::string product = g_home.dir + "/Dokumente/Kiv 8";
    EXPECT_EQ(std::string(path), product + "/Projects");
    short projects = project_getprojectsfolder(0);
    ASSERT_NE(projects, 0);
    EXPECT_EQ(folder_text(projects), product + "/Projects");
    project_getprojectsfolderpath(path, 1);
    EXPECT_EQ(std::string(path), product + "/Kiv for Vavo Devices");
    // the two are the project roots
    short inside = 0;
    ASSERT_EQ(path_createfolder(projects, "Mine", &inside), 0);
    EXPECT_EQ(path_isprojectfolder(inside), 1);

    // The first text goes into the preference; the second is both the path and the preference's
    // text afterwards. The cases run in order, each starting from the preference the one before
    // left behind.
    struct Case {
        std::string set, want;
    } cases[] = {
        {t.sub("a/Kiv 6 Projects"), t.dir() + "/a/Kiv 6 Projects"},  // taken as it is
        {t.sub("b/Projects"), t.dir() + "/b/Projects"},              // taken as it is
        {t.sub("c/Elsewhere"), t.dir() + "/c/Elsewhere/Projects"},   // a folder made inside
        {g_home.dir + "/Dokumente/Kiv 6 Projects", product + "/Projects"}, // the older default
        {"", product + "/Projects"},                                 // nothing changes
    };
    // The older default folder exists on disk, yet it is replaced by the new default, whereas a
    // folder of the same name elsewhere is kept, as the first case shows.
    mkdir((g_home.dir + "/Dokumente/Kiv 6 Projects").c_str(), 0700);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        preferences_setsym(S("defaultprojectsfolder"), S(c.set.c_str()));
        project_getprojectsfolderpath(path, 0);
        EXPECT_EQ(std::string(path), c.want);
        struct stat st;
        EXPECT_EQ(stat(c.want.c_str(), &st), 0);
        // The preference itself is rewritten: after "c/Elsewhere" it reads
        // ".../c/Elsewhere/Projects".
        EXPECT_EQ(std::string(preferences_getsym(S("defaultprojectsfolder"))->name), c.want);
    }
    // an emptied default folder went when another was set
    struct stat st;
    EXPECT_NE(stat((t.dir() + "/c/Elsewhere/Projects").c_str(), &st), 0);
}

TEST_F(ProjectOpen, ShutdownDeletesOnlyEmptyDefaultFolders)
{
    char path[KIV_PATH_MAX];
    // Asking for the two paths also makes the folders, so that shutdown has something to delete.
    project_getprojectsfolderpath(path, 0);
    std::string projects = path;
    project_getprojectsfolderpath(path, 1);
    std::string devices = path;
    // One file is enough to keep the projects folder; the devices folder stays empty and is
    // deleted.
    std::ofstream(projects + "/Kept.txt") << "x";
    project_shutdown();
    struct stat st;
    EXPECT_EQ(stat(projects.c_str(), &st), 0);
    EXPECT_NE(stat(devices.c_str(), &st), 0);
    // the preferences written after it read the texts and make nothing again
    project_getprojectsfolderpath(path, 1);
    EXPECT_EQ(std::string(path), devices);
    EXPECT_NE(stat(devices.c_str(), &st), 0);
}

// ---- search paths ----

namespace {

std::vector<std::string> folders_of(t_project *x)
{
    std::vector<std::string> out;
    for (project_pathentry *e : *x->searchpath)
        out.push_back(e->path ? folder_text(e->path) : e->folder->name);
    return out;
}

// The project itself is the sign of success: it is returned when the message call gives 0, and
// null otherwise.
void *send(t_project *x, const char *msg, std::vector<kiv_atom> av)
{
    return object_method_typed(x, S(msg), kiv_atom_long(av.size()), av.data(), nullptr) == 0 ? x : nullptr;
}

kiv_atom L(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

kiv_atom Y(const std::string &s)
{
    kiv_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

} // namespace

TEST_F(ProjectOpen, SearchPathEntries)
{
    write_project(t, "song", "Song");
    for (const char *f : {"a", "b", "c"})
        t.sub(f);
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    const std::string own = t.dir() + "/song", a = t.dir() + "/a", b = t.dir() + "/b", c = t.dir() + "/c";
    for (const std::string &f : {a, b, c})
        send(x, "addsearchpath", {Y(f)});
    ASSERT_EQ(folders_of(x), (std::vector<std::string>{own, a, b, c}));

    send(x, "reordersearchpath", {L(0), L(2)}); // nothing
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, a, b, c}));
    // Moves the entry at index 3 to index 1: own, a, b, c becomes own, c, a, b.
    send(x, "reordersearchpath", {L(3), L(1)});
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, c, a, b}));
    // The arguments are the folder, its recursive flag and the wanted index. For the project's own
    // folder both wishes are ignored: it stays first and recursive.
    send(x, "addsearchpath", {Y(own), L(0), L(3)}); // stays fixed at 0
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, c, a, b}));
    EXPECT_TRUE((*x->searchpath)[0]->fixed);
    EXPECT_TRUE((*x->searchpath)[0]->recursive);
    // An index of -1 means the end, so c goes from index 1 to 3 and becomes recursive; the list
    // still has four entries.
    send(x, "addsearchpath", {Y(c), L(1), L(-1)}); // a duplicate moves
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, a, b, c}));
    EXPECT_TRUE((*x->searchpath)[3]->recursive);
    EXPECT_EQ(send(x, "addsearchpath", {Y(t.dir() + "/missing")}), x);
    EXPECT_EQ(folders_of(x).size(), 4u);
    send(x, "removesearchpath", {L(0)});
    send(x, "enablesearchpath", {L(0), L(0)});
    send(x, "recursivesearchpath", {L(0), L(0)});
    EXPECT_TRUE((*x->searchpath)[0]->enabled && (*x->searchpath)[0]->recursive);
    send(x, "enablesearchpath", {L(2), L(0)});
    EXPECT_FALSE((*x->searchpath)[2]->enabled);

    kivtest::ConsoleMark mark;
    send(x, "listsearchpath", {});
    // Indexes count from 0; e is enabled and r recursive, so b shows the 0 set just above.
    EXPECT_TRUE(mark.has("0: " + own + " (e: 1, r: 1)"));
    EXPECT_TRUE(mark.has("2: " + b + " (e: 0, r: 0)"));
    EXPECT_TRUE(mark.has("3: " + c + " (e: 1, r: 1)"));

    // the path slots
    auto size = [&] { return kiv_ptr_int(object_method(x, S("pathslot_getprefsize"))); };
    EXPECT_EQ(size(), 4);
    // Slots count from 1 while the list counts from 0: slot 1 is the fixed own folder, slot 2 is
    // a.
    EXPECT_EQ(kiv_ptr_int(object_method(x, S("pathslot_isreadonly"), reinterpret_cast<void *>(1))), 1);
    EXPECT_EQ(kiv_ptr_int(object_method(x, S("pathslot_isreadonly"), reinterpret_cast<void *>(2))), 0);
    kiv_symbol *name = nullptr;
    object_method(x, S("pathslot_getname"), reinterpret_cast<void *>(1), &name);
    EXPECT_EQ(name, S("project default"));
    object_method(x, S("pathslot_getname"), reinterpret_cast<void *>(3), &name);
    EXPECT_EQ(name, S("project_searchpath_2"));
    object_method(x, S("pathslot_setpath"), reinterpret_cast<void *>(3), S(t.sub("d").c_str()));
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, a, t.dir() + "/d", c}));
    EXPECT_FALSE((*x->searchpath)[2]->enabled); // kept from the entry it replaced
    EXPECT_TRUE(x->searchpathchanged);
    // Slot 1 cannot be removed and the size stays 4; slot 2 can, which takes a out.
    object_method(x, S("pathslot_removeslot"), reinterpret_cast<void *>(1));
    EXPECT_EQ(size(), 4);
    object_method(x, S("pathslot_removeslot"), reinterpret_cast<void *>(2));
    EXPECT_EQ(folders_of(x), (std::vector<std::string>{own, t.dir() + "/d", c}));
    // The text belongs to the caller and is released with sysmem_freeptr. It names disabled
    // entries as well: d is in it.
    char *list = static_cast<char *>(object_method(x, S("pathslot_listpaths")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list), own + "\n" + t.dir() + "/d\n" + c + "\n");
    sysmem_freeptr(list);
}

TEST_F(ProjectOpen, TheSearchPathWindow)
{
    // The command creates its window by class name, so a small class named filepreferences records
    // its owner, its title and how often it was shown.
    struct Window {
        kiv_object ob;
        void *obex;
        void *owner;
        int shown;
        kiv_symbol *title;
    };
    static kiv_class *c = [] {
        kiv_class *k = class_new(
            "filepreferences",
            kmeth(+[](kiv_symbol *, kiv_atom_long ac, kiv_atom *av) -> void * {
                // A lambda without captures is needed for a plain function pointer, so the class
                // is found by its name, once, at the first instance.
                static kiv_class *self = class_findbyname(gensym("nobox"), gensym("filepreferences"));
                auto *w = static_cast<Window *>(object_alloc(self));
                w->owner = ac > 0 ? atom_getobj(av) : nullptr;
                return w;
            }),
            kmeth(+[](Window *) {}), sizeof(Window), nullptr, KIV_A_GIMME, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Window, obex)));
        class_addmethod(k, kmeth(+[](Window *w) -> void * {
                            w->shown++;
                            return nullptr;
                        }),
                        "vis", KIV_A_CANT, 0);
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                         kiv_int32(offsetof(Window, title))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
    write_project(t, "song", "Song");
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    kiv_atom rv;
    object_handlecommand(x, S("projectsearchpaths"), 0, nullptr, &rv);
    auto *w = static_cast<Window *>(x->searchpathwindow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->owner, x);
    EXPECT_EQ(w->shown, 1);
    EXPECT_EQ(w->title, S("Project Search Paths"));
    object_handlecommand(x, S("projectsearchpaths"), 0, nullptr, &rv);
    EXPECT_EQ(x->searchpathwindow, w); // made once
    EXPECT_EQ(w->shown, 2);
    // a closing window with changed slots rebuilds the path cache
    t.write("more/found.txt", "x");
    // Adding a slot changes the list but not the cache, so the file is not found until the window
    // closes.
    object_method(x, S("pathslot_addslot"), reinterpret_cast<void *>(2), S((t.dir() + "/more").c_str()),
                  reinterpret_cast<void *>(0), S("more"));
    char name[KIV_PATH_MAX] = "found.txt";
    short path = 0;
    EXPECT_NE(project_locatelocal(x, name, &path, 0), 0);
    object_notify(w, S("wclose"), nullptr);
    EXPECT_FALSE(x->searchpathchanged);
    EXPECT_EQ(project_locatelocal(x, name, &path, 0), 0);
    EXPECT_EQ(path, t.id("more"));
}

TEST_F(ProjectOpen, AMovedSearchFolderIsFoundThroughItsRelativePath)
{
    t.sub("moved/song");
    t.write("moved/samples/kick.wav", "");
    // bootpath names a folder that does not exist, so the relative path decides: "../samples" from
    // moved/song gives moved/samples.
    write_project(t, "moved/song", "Song",
                  "\"searchpath\" : { \"0\" : { \"bootpath\" : \"" + t.dir() +
                      "/old/samples\", \"projectrelativepath\" : \"../samples\", \"recursive\" : 1, "
                      "\"enabled\" : 1, \"label\" : \"drums\" } }");
    t_project *x = project_open("Song.kivproj", t.id("moved/song"));
    ASSERT_NE(x, nullptr);
    // The project's own folder takes index 0, so the file's entry "0" lands at index 1.
    ASSERT_EQ(x->searchpath->size(), 2u);
    project_pathentry *e = (*x->searchpath)[1];
    EXPECT_EQ(e->path, t.id("moved/samples"));
    EXPECT_EQ(e->label, S("drums"));
    EXPECT_TRUE(e->recursive);
    char name[KIV_PATH_MAX] = "kick.wav";
    short path = 0;
    EXPECT_EQ(project_locatelocal(x, name, &path, 0), 0);
    EXPECT_EQ(path, t.id("moved/samples"));
}

TEST_F(ProjectOpen, RecursiveEntriesEndAtLinksAndTheDepthLimit)
{
    write_project(t, "song", "Song");
    // The folder a is level 1 below r and the 66 folders d are levels 2 to 67, so deep.txt lies
    // three levels beyond the limit of 64.
    std::string chain = "r/a";
    for (int i = 0; i < 66; i++)
        chain += "/d";
    t.write(chain + "/deep.txt", "x");
    t.write("r/a/top.txt", "x");
    t.write("r/.hidden/secret.txt", "x");
    t.write("r/CVS/cvs.txt", "x");
    // The link points back to r; a walk that followed it would go round in a circle.
    ASSERT_EQ(::symlink((t.dir() + "/r").c_str(), (t.dir() + "/r/a/loop").c_str()), 0);
    t_project *x = project_open("Song.kivproj", t.id("song"));
    ASSERT_NE(x, nullptr);
    send(x, "addsearchpath", {Y(t.dir() + "/r"), L(1)});
    kivtest::ConsoleMark mark;
    project_rebuildpathcache(x);
    EXPECT_EQ(mark.count("nested more than 64 folders deep"), 1);
    // Listing walks the tree itself and does not read the cache, which is why the warning is
    // counted a second time.
    char *list = static_cast<char *>(object_method(x, S("pathslot_listpaths")));
    ASSERT_NE(list, nullptr);
    std::string text = list;
    sysmem_freeptr(list);
    EXPECT_EQ(mark.count("nested more than 64 folders deep"), 2); // once per walk
    const std::string r = t.dir() + "/r";
    std::string level = r; // the root and 64 levels below it
    // The first round adds /a and the other 63 add /d, which ends at level 64, the deepest one
    // listed.
    for (int i = 0; i < 64; i++)
        level += i == 0 ? "/a" : "/d";
    // The line end is part of the search because deeper paths begin with the same text.
    EXPECT_NE(text.find(level + "\n"), std::string::npos);
    EXPECT_EQ(text.find(level + "/d\n"), std::string::npos);
    EXPECT_EQ(text.find("/loop"), std::string::npos);
    EXPECT_EQ(text.find(".hidden"), std::string::npos);
    EXPECT_EQ(text.find("CVS"), std::string::npos);
    struct Case {
        const char *file;
        bool found;
    } cases[] = {{"top.txt", true}, {"deep.txt", false}, {"secret.txt", false}, {"cvs.txt", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        char name[KIV_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", c.file);
        short path = 0;
        EXPECT_EQ(project_locatelocal(x, name, &path, 0) == 0, c.found);
    }
}
