// File dialogs: the toolkit's dialog, asked through the kernel's hook that
// the UI fills; cancelled while dialogs are suppressed, without a display
// and off the main thread. A test's answer stands in for the next one.
#include "files/dialogs_testing.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include "kernel/hooks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::atomic<kiv_int32> g_suppress{0};
std::mutex g_lock;
std::string g_prompt;
kiv_int32 g_autoextension = 1;
kiv_int32 g_documentfolderpref = 0;
short g_startfolder = 0;
std::string g_proposed;
short g_proposedfolder = 0;
bool g_answering = false; // a test's answer for the next dialog
std::string g_answername;
short g_answerfolder = 0;

// Suppressed dialogs are cancelled before anything is shown.
kiv_err no_dialog()
{
    return KIV_ERR_GENERIC;
}

// The test's answer, once, or no dialog without a name and folder to fill;
// false when the dialog is to be shown.
bool answer(char *name, short *path, kiv_err *result)
{
    if (!name || !path) {
        *result = no_dialog();
        return true;
    }
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_answering)
        return false;
    g_answering = false;
    const size_t n = std::min(g_answername.size(), size_t(KIV_FILENAME_MAX - 1));
    g_answername.copy(name, n);
    name[n] = 0;
    *path = g_answerfolder;
    *result = KIV_ERR_NONE;
    return true;
}

enum Mode { kOpen = 0, kSave = 1, kFolder = 2 };

// The file patterns of a type list, by the first suffix registered for each
// type: "*.png;*.txt"; empty (every file) without a list or a known suffix.
std::string patterns_of(const kiv_uint32 *types, kiv_int32 count)
{
    std::string out;
    for (kiv_int32 i = 0; types && i < count; i++) {
        const char *suffix = fileformat_typetosuffix(types[i]);
        if (!suffix || !suffix[0])
            continue;
        const std::string pattern = std::string("*") + (suffix[0] == '.' ? "" : ".") + suffix;
        if (out.find(pattern) == std::string::npos)
            out += (out.empty() ? "" : ";") + pattern;
    }
    return out;
}

bool listed(kiv_uint32 type, const kiv_uint32 *types, kiv_int32 count)
{
    for (kiv_int32 i = 0; types && i < count; i++)
        if (types[i] == type)
            return true;
    return false;
}

// Shows the dialog: 0 with the chosen full name, else cancelled.
kiv_err show(int mode, const char *name, short folder, const kiv_uint32 *types, kiv_int32 count, std::string &chosen)
{
    auto ask = kiv::kernel_hooks.file_dialog;
    if (!ask || dialog_suppress_get())
        return no_dialog();
    std::string prompt;
    {
        std::lock_guard<std::mutex> g(g_lock);
        prompt = g_prompt;
    }
    if (prompt.empty())
        prompt = mode == kSave ? "Save As" : mode == kOpen ? "Open" : "Choose Folder";
    const kiv_pathrecord *rec = folder ? path_indexlookup(folder) : nullptr;
    std::string out(KIV_PATH_MAX, '\0');
    const int r = ask(mode, prompt.c_str(), rec ? rec->name : "", name ? name : "",
                      patterns_of(types, count).c_str(), out.data(), int(out.size()));
    if (r != 1)
        return no_dialog();
    chosen.assign(out.c_str());
    return chosen.empty() ? no_dialog() : KIV_ERR_NONE;
}

// A chosen file's name and folder: 0, else (a name too long, a folder that
// went away) an error post and cancelled.
kiv_err place_of(const std::string &full, char *name, short *path)
{
    char folder[KIV_PATH_MAX], file[KIV_PATH_MAX];
    short id = 0;
    if (full.size() >= KIV_PATH_MAX || path_splitnames(full.c_str(), folder, file) != 0 ||
        std::strlen(file) >= KIV_FILENAME_MAX || path_frompathname(full.c_str(), &id, file) != 0) {
        error("file dialog: cannot use %s", full.c_str());
        return no_dialog();
    }
    if (name)
        std::memcpy(name, file, std::strlen(file) + 1);
    if (path)
        *path = id;
    return KIV_ERR_NONE;
}

// The save dialog's name: with the automatic extension on and a name that
// ends in no suffix of the listed types, the first type's suffix added.
std::string with_extension(std::string full, const kiv_uint32 *types, kiv_int32 count)
{
    if (!saveas_getautoextension() || !types || count < 1)
        return full;
    const std::string file = full.substr(full.find_last_of('/') + 1);
    kiv_symbol *suffix = nullptr;
    if (fileformat_matchsuffix(file.c_str(), &suffix, types, count) == 0)
        return full;
    const char *add = fileformat_typetosuffix(types[0]);
    if (add && add[0])
        full += std::string(add[0] == '.' ? "" : ".") + add;
    return full;
}

}  // namespace

extern "C" KIV_EXPORT void dialog_suppress_set(kiv_int32 value)
{
    g_suppress.store(value);
}

extern "C" KIV_EXPORT kiv_int32 dialog_suppress_get(void)
{
    return g_suppress.load();
}

extern "C" KIV_EXPORT void saveas_promptset(const char *prompt)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_prompt = prompt ? prompt : "";
}

extern "C" KIV_EXPORT void saveas_autoextension(kiv_int32 flag)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_autoextension = flag;
}

extern "C" KIV_EXPORT kiv_int32 saveas_getautoextension(void)
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_autoextension;
}

extern "C" KIV_EXPORT void saveasdialog_setdocumentfolderpref(kiv_int32 on)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_documentfolderpref = on;
}

extern "C" KIV_EXPORT void saveasdialog_pathset(short path, kiv_int32 force)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (force || g_documentfolderpref)
        g_startfolder = path;
}

extern "C" KIV_EXPORT short saveasdialog_pathget(void)
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_startfolder;
}

extern "C" KIV_EXPORT kiv_err open_dialog(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                                          kiv_int32 numtypes)
{
    kiv_err result = KIV_ERR_GENERIC;
    if (answer(name, path, &result))
        return result;
    const kiv_int32 count = numtypes > 0 ? numtypes : 0;
    std::string full;
    if (show(kOpen, "", saveasdialog_pathget(), typelist, count, full) != 0 || place_of(full, name, path) != 0)
        return no_dialog();
    if (type) {
        // by its suffix among the listed types, else by what it holds
        kiv_uint32 t = fileformat_suffixtotype(name);
        if (!t || (count && !listed(t, typelist, count))) {
            kiv_uint32 sniffed = 0;
            t = fileformat_sniffname(name, *path, &sniffed) == 0 ? sniffed : 0;
        }
        *type = t ? t : (count ? typelist[0] : 0);
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err saveasdialog_extended(char *name, short *path, kiv_uint32 *type,
                                                    const kiv_uint32 *typelist, kiv_int32 numtypes)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_proposed = name ? name : "";
        g_proposedfolder = path ? *path : 0;
    }
    kiv_err result = KIV_ERR_GENERIC;
    if (answer(name, path, &result))
        return result;
    const kiv_int32 count = numtypes > 0 ? numtypes : 0;
    const short start = *path ? *path : saveasdialog_pathget();
    std::string full;
    if (show(kSave, name, start, typelist, count, full) != 0 ||
        place_of(with_extension(full, typelist, count), name, path) != 0)
        return no_dialog();
    if (type) {
        const kiv_uint32 t = fileformat_suffixtotype(name);
        *type = count && !listed(t, typelist, count) ? typelist[0] : t;
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT short kiv_files_test_saveas_proposed(char *out, int max)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (out && max > 0) {
        const size_t n = std::min(g_proposed.size(), size_t(max - 1));
        g_proposed.copy(out, n);
        out[n] = 0;
    }
    return g_proposedfolder;
}

extern "C" KIV_EXPORT void kiv_files_test_dialog_answer(const char *name, short path)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_answering = name != nullptr;
    g_answername = name ? name : "";
    g_answerfolder = path;
}

extern "C" KIV_EXPORT kiv_err getfolder(short *path)
{
    std::string full;
    if (!path || show(kFolder, "", saveasdialog_pathget(), nullptr, 0, full) != 0)
        return no_dialog();
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX];
    short id = 0;
    if (full.size() >= KIV_PATH_MAX || path_idfromfoldername(full.c_str(), &rec, file) != 0 ||
        (id = path_addrecord(&rec)) == 0) {
        error("file dialog: cannot use %s", full.c_str());
        return no_dialog();
    }
    *path = id;
    return KIV_ERR_NONE;
}
