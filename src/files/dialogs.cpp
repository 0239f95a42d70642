// File dialogs. There are no windows yet: every dialog answers cancelled, at
// once while dialogs are suppressed, unless a test gave it an answer.
#include "files/dialogs_testing.h"

#include <kiv/kiv_path.h>

#include <algorithm>
#include <atomic>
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

// Suppressed dialogs are cancelled before anything is shown; without a
// window system there is nothing to show, so the rest are cancelled too.
kiv_err no_dialog()
{
    return KIV_ERR_GENERIC;
}

// The test's answer, once, else cancelled.
kiv_err answer(char *name, short *path)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_answering || !name || !path)
        return no_dialog();
    g_answering = false;
    const size_t n = std::min(g_answername.size(), size_t(KIV_FILENAME_MAX - 1));
    g_answername.copy(name, n);
    name[n] = 0;
    *path = g_answerfolder;
    return KIV_ERR_NONE;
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

extern "C" KIV_EXPORT kiv_err open_dialog(char *name, short *path, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return answer(name, path);
}

extern "C" KIV_EXPORT kiv_err saveasdialog_extended(char *name, short *path, kiv_uint32 *, const kiv_uint32 *,
                                                    kiv_int32)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_proposed = name ? name : "";
        g_proposedfolder = path ? *path : 0;
    }
    return answer(name, path);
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

extern "C" KIV_EXPORT kiv_err getfolder(short *)
{
    return no_dialog();
}
