// Small stand-ins for a plug-in host, registered by the tests only: the plug
// interface ("##pluginterface##"), its automation output and audio buffer,
// the device ("##plugdevice##") under the host-device class names, and a
// patcher that carries them with a scheduler of its own time.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "kiv_test_patcher.h"
#include "kiv_test_valueof.h"
#include "params/param_hub.h"
#include "params/param_record.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostfake {

// Plays the host of a plug-in device for the tests: it feeds time, automation and modulation to
// the parameter hub and keeps what comes back. Host ties a patcher to a scheduler, a Plug that
// leads to an Output and perhaps a Buffer, and an optional Device, all reached through the
// patcher's obex. param adds an enabled Knob with its record, index then makes the hub's set
// current, and set_automation, set_modulation and tick drive it. Call index after making the
// parameters it should cover. Counters are atomic and the records are locked, so a host thread can
// run beside the test.
inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the automation output: keeps every record it takes ----

struct Output {
    kiv_object ob;
    // The mutex and the record list are held by pointer because object_alloc runs no constructors;
    // output_new makes them and output_free deletes them.
    std::mutex *lock;
    std::vector<std::array<unsigned char, 32>> *records;
    std::atomic<int> room; // records it still takes; -1: no end
};

// Answers 1 for a record it has taken and null for one it refuses, so the sender can tell a full
// output from a working one. The two leading arguments must both be 1 or nothing is stored.
inline void *output_write(Output *x, void *a, void *b, const unsigned char *rec)
{
    if (a != reinterpret_cast<void *>(1) || b != reinterpret_cast<void *>(1) || !rec)
        return nullptr;
    int left = x->room.load();
    // Claims one place without a lock. If two threads see room at 1, one exchange brings it to 0;
    // the other fails, reloads left as 0 and is refused. With -1 the loop is skipped and nothing
    // is counted down.
    while (left != -1) {
        if (left == 0)
            return nullptr;
        if (x->room.compare_exchange_weak(left, left - 1))
            break;
    }
    std::array<unsigned char, 32> bytes;
    // Copies exactly 32 bytes, so rec must point to at least that many; the caller may reuse its
    // buffer afterwards.
    std::memcpy(bytes.data(), rec, 32);
    std::lock_guard<std::mutex> g(*x->lock);
    x->records->push_back(bytes);
    return reinterpret_cast<void *>(1);
}

inline void output_free(Output *x)
{
    delete x->records;
    delete x->lock;
}

// ---- the audio buffer: the host's schedule time ----

struct Buffer {
    kiv_object ob;
    double time;
};

// The time goes out through the pointer and the return value carries nothing. A null pointer is
// accepted.
inline void *buffer_schedtime(Buffer *x, double *t)
{
    if (t)
        *t = x->time;
    return nullptr;
}

// ---- the plug interface ----

struct Plug {
    kiv_object ob;
    void *obex;
    // Exposed as the attribute "plugcontext" through its offset; plug_new sets it to 1.
    kiv_atom_long plugcontext;
    // Neither this nor the buffer is owned by the plug: Host makes both and frees them.
    Output *output;
    Buffer *buffer;
    std::atomic<int> announced;
};

inline void *plug_output(Plug *x)
{
    return x->output;
}

inline void *plug_buffer(Plug *x)
{
    return x->buffer;
}

inline void *plug_announce(Plug *x)
{
    x->announced++;
    return nullptr;
}

// ---- the device ----

struct Device {
    kiv_object ob;
    void *obex;
    // One counter for each kind of notification, with asked counting the "getparameterstate"
    // queries. They are atomic so that a test can read them while another thread calls in.
    std::atomic<int> blobs, selected, focused, filerefs, asked;
    kiv_atom_long focusindex;
    kiv_symbol *filename, *filepath;
    kiv_atom state;              // its answer to "getdevicestate"
    kiv_atom_long stateof[16];   // its answers to "getparameterstate"
};

inline void *device_blob(Device *x)
{
    x->blobs++;
    return nullptr;
}

inline void *device_selected(Device *x)
{
    x->selected++;
    // An arbitrary pointer that is not null, easy to recognise when it is passed back.
    return reinterpret_cast<void *>(7);
}

inline void *device_focus(Device *x, kiv_atom_long i)
{
    x->focused++;
    x->focusindex = i;
    return nullptr;
}

inline void *device_fileref(Device *x, kiv_symbol *name, kiv_symbol *path)
{
    x->filerefs++;
    x->filename = name;
    x->filepath = path;
    return nullptr;
}

// Answers from stateof for indexes 0 to 15 and with 0 for anything else. A call without atoms
// counts as index -1 and so gets 0 too, but it is still counted in asked.
inline void *device_paramstate(Device *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    x->asked++;
    const kiv_atom_long i = ac > 0 ? atom_getlong(av) : -1;
    atom_setlong(rv, i >= 0 && i < 16 ? x->stateof[i] : 0);
    return nullptr;
}

inline void *device_state(Device *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    *rv = x->state;
    return nullptr;
}

// One class per host-device name ("kfl_device", "liveowner", and one
// that is no host device, "kivtilde_plugdevice").
inline kiv_class *device_class(const char *name)
{
    static std::map<std::string, kiv_class *> classes;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    // Looking up a new name leaves a null entry that is filled in below. The lock covers the whole
    // function, so two threads asking for the same name cannot both register the class.
    if (kiv_class *c = classes[name])
        return c;
    kiv_class *k = class_new(name, nullptr, nullptr, sizeof(Device), nullptr, 0);
    class_obexoffset_set(k, kiv_int32(offsetof(Device, obex)));
    class_addmethod(k, kmeth(device_blob), "blob_changed", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(device_selected), "deviceselected", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(device_focus), "focus", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(device_fileref), "fileref_changed", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(device_paramstate), "getparameterstate", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(device_state), "getdevicestate", KIV_A_GIMMEBACK, 0);
    // Registered under "nobox" and not "box", because these objects are attached to a patcher and
    // are not boxes in it.
    class_register(S("nobox"), k);
    classes[name] = k;
    return k;
}

// For helper classes without attachments: no obex offset is set, so the struct needs no obex
// member. The methods are given as pairs of name and function and are all registered as untyped.
inline kiv_class *simple_class(const char *name, size_t size, kiv_method freefn,
                               std::initializer_list<std::pair<const char *, kiv_method>> methods)
{
    kiv_class *k = class_new(name, nullptr, freefn, long(size), nullptr, 0);
    for (const auto &m : methods)
        class_addmethod(k, m.second, m.first, KIV_A_CANT, 0);
    class_register(S("nobox"), k);
    return k;
}

inline Output *output_new()
{
    static kiv_class *c = simple_class("phost_output", sizeof(Output), kmeth(output_free),
                                       {{"write", kmeth(output_write)}});
    auto *x = static_cast<Output *>(object_alloc(c));
    x->lock = new std::mutex;
    x->records = new std::vector<std::array<unsigned char, 32>>;
    // No limit by default; a test that wants a full output lowers this to the number of records
    // still to be taken.
    x->room = -1;
    return x;
}

inline Buffer *buffer_new()
{
    static kiv_class *c =
        simple_class("phost_buffer", sizeof(Buffer), nullptr, {{"server_getschedtime", kmeth(buffer_schedtime)}});
    return static_cast<Buffer *>(object_alloc(c));
}

inline Plug *plug_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phost_plug", nullptr, nullptr, sizeof(Plug), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Plug, obex)));
        class_addattr(k, attr_offset_new("plugcontext", S("long"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Plug, plugcontext))));
        class_addmethod(k, kmeth(plug_output), "automationoutput", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(plug_buffer), "audiobuffer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(plug_announce), "announcemidiin", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Plug *>(object_alloc(c));
    x->plugcontext = 1;
    return x;
}

// ---- an owner: one float, counting its sets ----

struct Knob {
    kiv_object ob;
    void *obex;
    double value;
    std::atomic<int> sets;
    // sets made by the host thread's ticks: the last tick, how often in it,
    // and the most in any one tick
    std::atomic<uint64_t> lasttick;
    std::atomic<int> intick, mostpertick;
};

// The tick the calling thread is running (0 outside one).
inline thread_local uint64_t t_tick = 0;

inline void *knob_getvalueof(Knob *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_float(x->value, ac, av);
}

// Counts each call, even one with no atoms, which leaves the value alone.
inline void *knob_setvalueof(Knob *x, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        x->value = atom_getfloat(av);
    x->sets++;
    // t_tick belongs to the calling thread, so a set made outside a tick, such as one from the
    // test's own thread, counts in sets but not here.
    if (t_tick) {
        // The exchange stores the current tick and returns the previous one. The same tick raises
        // the count, while a new tick starts it again at 1. Sets in ticks 5, 5 and 6 give n as 1,
        // 2 and 1, and mostpertick ends at 2.
        const int n = x->lasttick.exchange(t_tick) == t_tick ? x->intick.fetch_add(1) + 1 : (x->intick = 1, 1);
        if (n > x->mostpertick.load())
            x->mostpertick = n;
    }
    return nullptr;
}

inline void knob_free(Knob *x)
{
    object_parameter_free(x);
}

// A box class with a value; with range, it can also be enabled for mapping.
inline kiv_class *knob_class(bool range = false)
{
    auto make = [](const char *name, bool mappable) {
        kiv_class *k = class_new(name, nullptr, kmeth(knob_free), sizeof(Knob), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Knob, obex)));
        class_addmethod(k, kmeth(knob_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(knob_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        if (mappable) {
            kiv_parameter_mappable_info info{};
            info.style = KIV_PARAM_MAPPABLE_0_127;
            // Mapping is a property of the class, so a knob with a range needs a class of its own;
            // adding it to the plain class would change each plain knob.
            class_parameter_mappable(k, &info);
        }
        return k;
    };
    // Both classes are made at the first call, whichever one is asked for, and reused from then
    // on.
    static kiv_class *plain = make("phost_knob", false);
    static kiv_class *ranged = make("phost_rangeknob", true);
    return range ? ranged : plain;
}

// A knob of class c (a knob class by default) made in patcher p.
inline Knob *knob_new(void *p, bool range = false, kiv_class *c = nullptr)
{
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    // While the object is allocated, the symbol "#P" points to the patcher it is being built in.
    // The old value is put back right after, so that objects made later do not land in p by
    // accident.
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Knob *>(object_alloc(c ? c : knob_class(range)));
    building->thing = saved;
    // Attaches the patcher by hand only when the allocation has not done so already, so that the
    // knob can be traced to p in both cases.
    if (x && p && object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    return x;
}

struct Param {
    Knob *knob;
    kiv_param_object *r;
};

// A registered parameter of a knob in p.
inline Param param(void *p, const char *name, int type = 0, int visibility = 0, kiv_atom_long order = 0)
{
    Knob *x = knob_new(p);
    // The record is fetched after parameter mode is switched on, and the settings that follow are
    // made on the record, not on the knob.
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = kiv::params::record_of(x);
    object_attr_setlong(r, S("parameter_type"), type);
    object_attr_setlong(r, S("parameter_invisible"), visibility);
    object_attr_setlong(r, S("parameter_order"), order);
    object_attr_setsym(r, S("parameter_longname"), S(name));
    return {x, r};
}

// Gives null when the patcher has no hub attached.
inline kiv_param_hub *hub_of(void *p)
{
    void *h = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &h);
    return static_cast<kiv_param_hub *>(h);
}

// A patcher inside a host: its scheduler of its own time, the plug
// interface and a device of the given class (none for a null name).
struct Host {
    void *patcher = nullptr;
    kiv_scheduler *sched = nullptr;
    Plug *plug = nullptr;
    Output *output = nullptr;
    Buffer *buffer = nullptr;
    Device *device = nullptr;

    explicit Host(const char *deviceclass = "kfl_device", bool audiobuffer = true)
    {
        patcher = kivtest::new_patcher();
        sched = scheduler_new();
        object_obex_storeflags(patcher, S("#S"), sched, 2);
        // The clock starts at 1000 and moves only when it is told to: advance(5) right after this
        // gives 1005.
        scheduler_settime(sched, 1000);
        plug = plug_new();
        output = output_new();
        // The output and the buffer are not attached to the patcher; the hub side reaches them by
        // asking the plug.
        plug->output = output;
        if (audiobuffer) {
            buffer = buffer_new();
            plug->buffer = buffer;
        }
        object_obex_storeflags(patcher, S("##pluginterface##"), plug, 2);
        if (deviceclass) {
            device = static_cast<Device *>(object_alloc(device_class(deviceclass)));
            // A long 0 is the answer to "getdevicestate" until a test stores something else.
            atom_setlong(&device->state, 0);
            object_obex_storeflags(patcher, S("##plugdevice##"), device, 2);
        }
    }
    ~Host()
    {
        // The patcher goes first because its obex still points to the scheduler, the plug and the
        // device; freeing those earlier would leave it with dangling pointers while it closes. The
        // device and the buffer are optional, hence the null check in the loop.
        freeobject(patcher);
        for (void *x : {static_cast<void *>(device), static_cast<void *>(plug), static_cast<void *>(output),
                        static_cast<void *>(buffer), static_cast<void *>(sched)})
            if (x)
                freeobject(x);
    }
    // The destructor frees what the members point to, so a copy would free the same objects a
    // second time.
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    kiv_param_hub *hub() const { return hub_of(patcher); }
    // Indexes every automatable record and makes the set current.
    void index() const
    {
        // The order matters: gather collects the records and swap puts that set into use.
        // Parameters added later need another index call.
        object_method(hub(), S("gather"), reinterpret_cast<void *>(0));
        object_method(hub(), S("swap"));
    }
    void advance(double ms) const
    {
        double t = 0;
        scheduler_gettime(sched, &t);
        scheduler_settime(sched, t + ms);
    }
    // Returns a copy taken under the output's lock, so a test can go through it while another
    // thread is still writing.
    std::vector<std::array<unsigned char, 32>> records() const
    {
        std::lock_guard<std::mutex> g(*output->lock);
        return *output->records;
    }
};

// The host's calls, as a host makes them: C arguments.
using SetValue = void *(*)(void *, kiv_atom_long, double, double, double, kiv_atom_long);

inline void *set_automation(kiv_param_hub *h, kiv_atom_long i, double v, double t, double d, kiv_atom_long w = 0)
{
    // Three of the arguments are doubles, so the method is fetched and called through its exact C
    // type and not sent with object_method, which tick can use because it passes no arguments.
    auto fn = reinterpret_cast<SetValue>(object_getmethod(h, S("setautomationvalue")));
    return fn(h, i, v, t, d, w);
}

inline void *set_modulation(kiv_param_hub *h, kiv_atom_long i, double v, double t, double d, kiv_atom_long w = 0)
{
    auto fn = reinterpret_cast<SetValue>(object_getmethod(h, S("setmodulationvalue")));
    return fn(h, i, v, t, d, w);
}

inline void tick(kiv_param_hub *h)
{
    object_method(h, S("tick"));
}

} // namespace hostfake
