// The "workspace" stand-in: "revealinfinder" opens the file's folder with
// the desktop's opener, "open" starts the external editor on the file; both
// hand the names over as single arguments, never to a shell.
#include "workspace/workspace_standin.h"

#include "kernel/builtin.h"
#include "platform/posix_launch.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>

namespace {

kiv_class *g_class = nullptr;
// Guards g_last, which is written by the methods and read by kiv_workspace_test_last.
std::mutex g_lock;
std::string g_last;

struct t_workspace {
    kiv_object ob;
};

// Called before the launch, so the request is on record even when the launch fails.
void remember(const std::string &what)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_last = what;
}

// Gives an empty string when the path id has no folder, which both callers take as a reason to do
// nothing. Trailing slashes are cut, but a lone "/" is kept: "/a/b/" becomes "/a/b".
std::string folder_of(kiv_atom_long path)
{
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(short(path), "", full) != 0)
        return "";
    std::string f = full;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

void *ws_new()
{
    return object_alloc(g_class);
}

void *ws_revealinfinder(t_workspace *x, kiv_atom_long path, const char *)
{
    const std::string folder = folder_of(path);
    if (folder.empty())
        return nullptr;
    remember("revealinfinder " + folder);
    if (int e = kivplatform::desktop_open(folder, nullptr))
        object_error(&x->ob, "can't show %s (error %d)", folder.c_str(), e);
    return nullptr;
}

void *ws_open(t_workspace *x, kiv_atom_long path, const char *name, kiv_symbol *editor)
{
    const std::string folder = folder_of(path);
    if (folder.empty() || !name || !name[0])
        return nullptr;
    const std::string file = folder + "/" + name;
    // Without an editor name the choice is left to the desktop's opener.
    if (!editor || !editor->name || !editor->name[0]) {
        remember("open " + file);
        kivplatform::desktop_open(file, nullptr);
        return nullptr;
    }
    remember(std::string("open ") + editor->name + " " + file);
    juce::ChildProcess child;
    // Name and file are separate arguments, so a file name with spaces stays in one piece. Start
    // flags of 0 mean that the child's output is not captured, and the editor keeps running after
    // child goes out of scope.
    juce::StringArray args;
    args.add(juce::String::fromUTF8(editor->name));
    args.add(juce::String::fromUTF8(file.c_str()));
    if (!child.start(args, 0))
        object_error(&x->ob, "can't start %s", editor->name);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT const char *kiv_workspace_test_last(void)
{
    // The text is copied under the lock, so a later request can't change what the returned pointer
    // shows; the next call to this function does.
    static std::string copy;
    std::lock_guard<std::mutex> g(g_lock);
    copy = g_last;
    return copy.c_str();
}

extern "C" KIV_EXPORT kiv_err workspace_standin_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("workspace", kmeth(ws_new), nullptr, sizeof(t_workspace), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(ws_revealinfinder), "revealinfinder", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(ws_open), "open", KIV_A_CANT, 0);
    // g_class is set only once registration has succeeded. On failure the class is freed, and a
    // later call starts afresh.
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
