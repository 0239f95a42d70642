// The receiver's system information and diagnostics: the dictionary bound to
// "#kiv:supportinfo" and its copy to the clipboard, the memory and symbol
// counters, the format table, dates, symbol values, external properties, the
// test messages, the console's clearing and the two deliberate stops, which
// only act while the kernel debug flag is on.
#include "app/about/about.h"
#include "app/receiver/receiver_private.h"
#include "app/prefs/prefs_internal.h"
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>

#include "files/external_shared.h"
#include "kernel/builtin.h"
#include "patcher/clipboard_seams.h"
#include "platform/posix_sysinfo.h"

#include <kiv/kiv_sched.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace kiv::app;

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// The screen refresh as a rate per second.
double refresh_rate()
{
    double interval = sched_getrefreshinterval();
    return interval > 0 ? 1000.0 / interval : 0.0;
}

std::mutex g_info_lock;
kiv_dictionary *g_supportinfo = nullptr;

// The product's version text from the application's version word.
std::string version_text()
{
    char t[32];
    app_getversionnumber(t, sizeof t);
    return t;
}

// ---- the system-information dictionary ----

void *m_copysupportinfotoclipboard(kiv_app *x)
{
    std::lock_guard<std::mutex> g(g_info_lock);
    kiv_dictionary *d = g_supportinfo;
    if (!d || !class_getifloaded(sym("nobox"), sym("clipboard")))
        return nullptr;
    auto onoff = [](bool on) { return on ? "on" : "off"; };
    dictionary_appendlong(d, sym("eventinterval"), x->eventinterval);
    dictionary_appendfloat(d, sym("schedinterval"), preferences_getfloat(sym("setinterval")));
    dictionary_appendstring(d, sym("overdrive"), onoff(preferences_getlong(sym("overdrive")) != 0));
    dictionary_appendlong(d, sym("pollthrottle"), preferences_getlong(sym("setpollthrottle")));
    dictionary_appendlong(d, sym("queuethrottle"), preferences_getlong(sym("setqueuethrottle")));
    dictionary_appendlong(d, sym("sysqelemthrottle"), preferences_getlong(sym("setsysqelemthrottle")));
    dictionary_appendfloat(d, sym("refreshrate"), refresh_rate());
    dictionary_appendfloat(d, sym("schedslop"), preferences_getfloat(sym("setslop")));
    dictionary_appendlong(d, sym("eventprobing"), preferences_getlong(sym("eventprobing")));
    dictionary_appendstring(d, sym("mixerparallel"), onoff(x->mixerparallel != 0));
    dictionary_appendlong(d, sym("mixercrossfade"), x->mixergbitmode);
    dictionary_appendfloat(d, sym("mixerlatency"), x->mixerlatency);
    dictionary_appendfloat(d, sym("mixerramptime"), x->mixerramptime);
    for (const char *engine : {"videoengine", "glengine"}) {
        kiv_symbol *v = preferences_getsym(sym(engine));
        dictionary_appendsym(d, sym(engine), v ? v : sym(""));
    }
    if (void *packages = packages_getversions())
        dictionary_appenddictionary(d, sym("packages"), packages);
    void *writer = object_new(sym("nobox"), sym("jsonwriter"));
    if (!writer)
        return nullptr;
    kiv_handle text = nullptr;
    if (object_method(writer, sym("writedictionary"), d) == nullptr &&
        object_method(writer, sym("getoutput"), &text) == nullptr && text && text->data) {
        sysmem_nullterminatehandle(text);
        clipboard_store_seam(text->data, std::strlen(text->data));
    }
    freeobject(writer);
    return nullptr;
}

// ---- counters ----

void *m_counter(kiv_app *)
{
    kiv_uint32 gb = 0, fb = 0;
    receiver_blockpool_counters_seam(0, &gb, &fb);
    post("s_util_heap_max_mem: gb %ld, fb %ld", long(gb), long(fb));
    receiver_blockpool_counters_seam(1, &gb, &fb);
    post("s_util_heap_max_16mem: gb %ld, fb %ld", long(gb), long(fb));
    return nullptr;
}

void *m_reset(kiv_app *)
{
    receiver_blockpool_reset_seam();
    return nullptr;
}

void *m_size(kiv_app *)
{
    kiv_atom_long n = symboltable_count();
    post("%lld symbols in memory", static_cast<long long>(n));
    return nullptr;
}

void *m_formats(kiv_app *)
{
    fileformat_dump();
    return nullptr;
}

// "goto" month day year: the local midnight of the date in seconds since 1904.
void *m_goto(kiv_app *, kiv_atom_long month, kiv_atom_long day, kiv_atom_long year)
{
    kiv_datetime dt{};
    dt.year = kiv_int32(year);
    dt.month = kiv_int32(month);
    dt.day = kiv_int32(day);
    post("%llx", static_cast<unsigned long long>(systime_datetoseconds(&dt)));
    return nullptr;
}

void *m_printsymvalue(kiv_app *, kiv_symbol *s)
{
    const auto v = reinterpret_cast<uintptr_t>(s->thing);
    post("%s value %lx (%ld)", s->name, static_cast<unsigned long>(v), static_cast<long>(v));
    return nullptr;
}

void *m_printproperty(kiv_app *, kiv_symbol *classname, kiv_symbol *property)
{
    kiv_class *c = class_getifloaded(sym("box"), classname);
    if (!c)
        return nullptr;
    char file[512];
    external_filename(c->c_filename ? c->c_filename->name : classname->name, file, sizeof file);
    kiv_symbol *value = external_getobjectproperty(sym(file), class_getpath(c), property);
    if (value)
        post("property %s of %s is %s", property->name, classname->name, value->name);
    return nullptr;
}

void *m_test2floats(kiv_app *, double a, double b)
{
    post("f1=%f, f2=%f", a, b);
    return nullptr;
}

void *m_test3floats(kiv_app *, double a, double b, double c)
{
    post("f1=%f, f2=%f, f3=%f", a, b, c);
    return nullptr;
}

void *m_test4floats(kiv_app *, double a, double b, double c, double d)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f", a, b, c, d);
    return nullptr;
}

void *m_test5floats(kiv_app *, double a, double b, double c, double d, double e)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", a, b, c, d, e);
    return nullptr;
}

// A message that is gone: its error names it.
template <const char *Text>
void *no_longer_supported(kiv_app *, kiv_atom_long)
{
    error("%s message is no longer supported!", Text);
    return nullptr;
}

constexpr char kDebugRepaints[] = "debugrepaints";
constexpr char kCoalesce[] = "coalescerepaintrectangles";
constexpr char kTrigger[] = "triggerrepaintsfrommainthread";

void clear_console(void *, kiv_symbol *, short, kiv_atom *)
{
    console_lines_clear();
}

void *m_clearkivwindow(kiv_app *x)
{
    if (on_main_thread(x, clear_console, sym("clearkivwindow"), 0, nullptr))
        clear_console(x, nullptr, 0, nullptr);
    return nullptr;
}

// "crash" and "debugbreak" stop the process for diagnostics: a message from
// any patcher or start-up file could otherwise end a session with unsaved
// work, so they act only while debugging is on.
bool stop_allowed(const char *what)
{
    if (registry_debug())
        return true;
    error("%s: disabled while debugging is off (send \"debug 1\" first)", what);
    return false;
}

void *m_crash(kiv_app *)
{
    if (stop_allowed("crash"))
        std::raise(SIGSEGV);
    return nullptr;
}

void *m_debugbreak(kiv_app *)
{
    if (stop_allowed("debugbreak"))
        std::raise(SIGTRAP);
    return nullptr;
}

const Method kMethods[] = {
    {"copysupportinfotoclipboard", kmeth(m_copysupportinfotoclipboard), {}, Doc::After},
    {"counter", kmeth(m_counter), {}, Doc::Sticky},
    {"reset", kmeth(m_reset), {}, Doc::Sticky},
    {"size", kmeth(m_size), {}, Doc::Shown},
    {"formats", kmeth(m_formats), {}, Doc::Sticky},
    {"goto", kmeth(m_goto), {L, L, L}, Doc::Sticky},
    {"printsymvalue", kmeth(m_printsymvalue), {S}, Doc::Sticky},
    {"printproperty", kmeth(m_printproperty), {S, S}, Doc::Hidden},
    {"test2floats", kmeth(m_test2floats), {F, F}, Doc::Sticky},
    {"test3floats", kmeth(m_test3floats), {F, F, F}, Doc::Sticky},
    {"test4floats", kmeth(m_test4floats), {F, F, F, F}, Doc::Sticky},
    {"test5floats", kmeth(m_test5floats), {F, F, F, F, F}, Doc::Sticky},
    {"debugrepaints", kmeth(no_longer_supported<kDebugRepaints>), {L}, Doc::Sticky},
    {"coalescerepaintrectangles", kmeth(no_longer_supported<kCoalesce>), {L}, Doc::Sticky},
    {"triggerrepaintsfrommainthread", kmeth(no_longer_supported<kTrigger>), {L}, Doc::Sticky},
    {"clearkivwindow", kmeth(m_clearkivwindow), {}, Doc::Sticky},
    {"crash", kmeth(m_crash), {}, Doc::Sticky},
    {"debugbreak", kmeth(m_debugbreak), {}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> diagnostics_methods()
{
    return kMethods;
}

} // namespace kiv::app

extern "C" KIV_EXPORT void supportinfo_make(void)
{
    std::lock_guard<std::mutex> g(g_info_lock);
    if (g_supportinfo)
        return;
    kiv_dictionary *d = dictionary_new();
    if (d) {
        dictionary_appendstring(d, sym("version"), version_text().c_str());
        dictionary_appendstring(d, sym("platform"), kivplatform::system_name());
        dictionary_appendstring(d, sym("arch"), kivplatform::machine_arch().c_str());
        char os[512];
        if (!sysinfo_getwindowsversion(os))
            std::snprintf(os, sizeof os, "%s", "Unexpected version of Linux");
        dictionary_appendstring(d, sym("osversion"), os);
    }
    g_supportinfo = d;
    sym("#kiv:supportinfo")->thing = reinterpret_cast<kiv_object *>(d);
}
