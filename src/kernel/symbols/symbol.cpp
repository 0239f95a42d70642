// The symbol table: every name in the system is one interned record, found by pointer.
//
// Invariants:
// - The 533 compiled-in records sit in g_static.r in their fixed order (the last is ""),
//   and g_static_table (1973 slots, linear probing) points at them. Both are written
//   once by symboltable_init before g_ready is released, and are read-only afterwards.
// - Run-time records hang in chains of g_buckets, newest first. A record is written in
//   full, then published by a release store of its chain head; readers walk the chains
//   with acquire loads and take no lock. Links are only added, never changed or removed.
// - Insertion (a second lookup, carving a record and its name from the pools, linking)
//   runs only under the symbol-table mutex, so one text never gets two records.
// - Nothing is ever freed: symbol pointers are valid for the life of the process.
// - Names are at most 32767 characters: a longer name is cut before it is looked up.
// - The context flag and digits are atomics; a "---" name is rewritten in a buffer of
//   the calling thread, never in shared storage.

#include "kernel/symbols/symbol_table.h"

#include "kernel/symbols/common_symbols_internal.h"
#include "kernel/symbols/wellknown.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

using namespace kiv::symtab;

namespace {

constexpr const char *kStaticNames[kStaticCount] = {
    "kiv", "new", "#N", "#P", "#T", "#K", "#L", "#X", "#B", "#C", "#I", "#BP", "patcher", "vpatcher",
    "vnewobj", "vnewex", "vmessage", "vcomment", "vbutton", "vtoggle", "vslider", "vnumber",
    "vflonum", "vinlet", "voutlet", "button", "toggle", "message", "slider", "preset", "_preset",
    "vpreset", "recall", "assign", "picture", "vpicture", "bpatcher", "replace", "newobj", "newex",
    "comment", "number", "flonum", "inlet", "outlet", "int", "float", "+", "-", "*", "/", "random",
    "bangbang", "delay", "gate", "metro", "switch", "line", "timer", "seq", "table", "sel", "select",
    "selected", ">", ">=", "<", "<=", "==", "!=", "&", "|", "&&", "||", "%", "<<", ">>", "pipe",
    "makenote", "stripnote", "pgmin", "pgmout", "touchin", "touchout", "bendin", "bendout", "ctlin",
    "ctlout", "polyin", "polyout", "notein", "noteout", "midiin", "midiout", "tcin", "sysexin",
    "pack", "unpack", "swap", "fswap", "change", "midiparse", "midiformat", "key", "keyup", "send",
    "put", "s", "receive", "r", "value", "v", "through", "vtable", "follow", "del", "tabwind",
    "sustain", "expr", "bag", "trigger", "t", "i", "p", "rtin", "INT", "FLOAT", "lib", "if", "multi",
    "then", "else", "out2", "counter", "Counter", "grab", "pcontrol", "thispatcher", "bogus",
    "proxy", "port", "sprite", "sxformat", "bog", "setclock", "_clox", "comlet", "bang", "symbol",
    "list", "anything", "hook", "fasten", "connect", "checkin", "clear", "clr", "clearall", "print",
    "qelem", "color", "colorchanged", "wcolor", "install", "set", "locate", "goto", "start", "stop",
    "record", "save", "tick", "append", "prepend", "restore", "psave", "front", "window",
    "frontcoll", "setport", "dblclick", "end", "prestore", "store", "read", "write", "writeas",
    "eval", "flush", "inv", "res", "quantile", "writeold", "debug", "border", "next", "prev", "size",
    "range", "imbed", "embed", "undo", "undoitem", "zero", "const", "pop", "length", "getbits",
    "setbits", "get", "getwho", "load", "normal", "shroud", "checksum", "ext", "reset", "reduce",
    "loadbang", "active", "commit", "telnet", "offscreen", "mode", "nth", "refer", "up", "down",
    "updown", "min", "cancel", "channel", "and", "jump", "free", "remote", "retype", "preempt",
    "help", "assist", "click", "mouseup", "update", "paste", "dup", "wsize", "oksize", "idle",
    "close", "wclose", "pclose", "activate", "dialog", "scroll", "invis", "vis", "boxvis", "offset",
    "chkmenu", "saveto", "savecoll", "filename", "font", "bfont", "bsize", "btext", "bclick",
    "pupdate", "eachdo", "edit", "fixwidth", "lineup", "hide", "show", "lock", "rock", "dock",
    "setdiv", "open", "folder", "include", "hidden", "flags", "info", "enable", "setrock", "names",
    "selectall", "edclose", "edeval", "edsave", "text", "user", "enter", "closebang", "find", "repo",
    "controller", "okclose", "otclick", "clean", "dispose", "textport", "hit", "unset", "zoom",
    "frame", "exec", "pwrite", "search", "mute", "unmute", "menubar", "overdrive", "resume",
    "fixwind", "menutitle", "item", "checkitem", "markitem", "enableitem", "apple", "saveas", "file",
    "pname", "newitem", "closeitem", "#Palette", "subscribe", "egetfn", "linkThing", "timebomb",
    "timeline", "timelineTrack", "event", "marker", "messenger", "eventStart", "eventEnd", "inumber",
    "fnumber", "#TR", "#TL", "#TA", "timein", "timeout", "ignoreclick", "respondtoclick", "noclick",
    "notitle", "title", "in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8", "in9", "ft1", "ft2",
    "ft3", "ft4", "ft5", "ft6", "ft7", "ft8", "ft9", "sm1", "sm2", "sm3", "sm4", "sm5", "sm6", "sm7",
    "sm8", "sm9", "zombie", "binop1", "binop2", "shift", "logic", "v2", "v3", "iaccum", "faccum",
    "abs", "cut", "copy", "accum", "dump", "obj", "matrix", "poly", "messfilt", "strip", "route",
    "defer", "schedule", "modem", "printer", "clock", "patchoutlet", "post", "graphic", "link",
    "unlink", "blkcopy", "myfiles", "finder", "patchline", "fix", "fixfix", "dll", "binbuf",
    "patchinlet", "toolfile", "linknote", "bfront", "back", "quit", "userconnect", "signal",
    "drawline", "opened", "bidle", "thisobject", "mult", "subpatcher", "error", "disconnect", "move",
    "script", "delete", "showbg", "showfg", "includebg", "excludebg", "lockbg", "background",
    "contextmenu", "lcolor", "origin", "setorigin", "restoreorigin", "patcherfile", "setbglock",
    "clipregion", "class", "objectname", "sendbox", "rebind", "wobjectname", "showconnections",
    "bcut", "bclr", "bcopy", "bpaste", "bpastepic", "bundo", "bselected", "findwindow", "freplace",
    "pstate", "boxclip", "frgb", "brgb", "bhilite", "onecopy", "connectcolor", "sendtoback",
    "bringtofront", "rawtitle", "global", "showpalette", "rgb2", "rgb3", "com", "offsetfrom",
    "pastereplace", "pvar", "modulo", "save2", "setfont", "macintosh", "windows", "cursor", "widle",
    "showimages", "wobjectimage", "objectimage", "imagefilename", "imagesettings", "redoitem",
    "redo", "getimage", "setimage", "bfixwidth", "input1", "input2", "bidleout", "cursorout",
    "encapsulate", "deencapsulate", "linecount", "poly~", "parentpatcher", "inletinfo", "monitor",
    "plus", "minus", "times", "div", "greaterthan", "greaterthaneq", "lessthan", "lessthaneq",
    "equals", "notequals", "bitand", "bitor", "logand", "logor", "shiftleft", "shiftright", "a", "b",
    "c", "d", "e", "f", "",
};

struct StaticRecords {
    kiv_symbol r[kStaticCount];
};

template <size_t... I>
constexpr StaticRecords make_static_records(std::index_sequence<I...>)
{
    return StaticRecords{{kiv_symbol{kStaticNames[I], nullptr}...}};
}

constexpr bool same_text(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Index of a compiled-in name; a name that is not compiled in fails the build.
consteval int static_index(const char *text)
{
    for (int i = 0; i < kStaticCount; ++i)
        if (same_text(kStaticNames[i], text))
            return i;
    throw "not a compiled-in symbol";
}

static_assert(kStaticNames[kStaticCount - 1][0] == '\0', "the empty symbol comes last");

consteval bool no_static_name_is_rewritten()
{
    for (const char *t : kStaticNames)
        if (t[0] == '-' && t[1] == '-' && t[2] == '-')
            return false;
    return true;
}
static_assert(no_static_name_is_rewritten(), "gensym_of returns compiled-in records as they are");

// The compiled-in records, in writable data: code may bind their `thing`.
constinit StaticRecords g_static = make_static_records(std::make_index_sequence<kStaticCount>{});

// A run-time record: the public two fields, then the chain link.
struct RuntimeRecord {
    kiv_symbol sym;
    std::atomic<RuntimeRecord *> next;
};
static_assert(sizeof(RuntimeRecord) * kRecordsPerBlock == kRecordBlockBytes);
static_assert(std::atomic<RuntimeRecord *>::is_always_lock_free);

constinit kiv_symbol *g_static_table[kStaticSlots] = {};
constinit std::atomic<RuntimeRecord *> g_buckets[kBucketCount] = {};

// Pools, touched only under g_mutex (or by symboltable_init before g_ready).
RuntimeRecord *g_record_block = nullptr;
int g_records_used = kRecordsPerBlock;
char *g_name_block = nullptr;
size_t g_name_used = kNameBlockBytes;

kiv_mutex g_mutex = nullptr;
std::once_flag g_init_once;
std::atomic<bool> g_ready{false};

// Context numbering: the flag, and the three digit characters packed low byte first.
constexpr uint32_t pack_digits(unsigned char h, unsigned char t, unsigned char u)
{
    return static_cast<uint32_t>(h) | (static_cast<uint32_t>(t) << 8) | (static_cast<uint32_t>(u) << 16);
}
std::atomic<int> g_context_on{0};
std::atomic<uint32_t> g_context_digits{pack_digits('0', '0', '0')};

// Rewritten names up to this length are built on the stack, longer ones on the heap.
constexpr size_t kContextStackBytes = 256;

// Equal texts: name holds len bytes (len <= kMaxNameLength), not necessarily NUL-ended.
inline bool same_name(const char *stored, const char *name, size_t len)
{
    // (an empty name is only the empty text: no byte of name is read)
    if (len == 0)
        return stored[0] == '\0';
    return stored[0] == name[0] && std::strncmp(stored, name, len) == 0 && stored[len] == '\0';
}

class TableLock {
public:
    TableLock()
    {
        systhread_mutex_newlock(&g_mutex, 0);
        held_ = std::atomic_ref<kiv_mutex>(g_mutex).load(std::memory_order_acquire);
    }
    ~TableLock() { systhread_mutex_unlock(held_); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    kiv_mutex held_;
};

// The record of a text, or null with the run-time bucket index it belongs in. No lock.
kiv_symbol *symbol_lookup(const char *name, size_t len, uint32_t *bucket)
{
    const uint32_t h = symbol_hash(name, len);
    for (uint32_t slot = h % kStaticSlots; g_static_table[slot] != nullptr;) {
        kiv_symbol *s = g_static_table[slot];
        if (same_name(s->name, name, len))
            return s;
        slot = (slot + 1 == static_cast<uint32_t>(kStaticSlots)) ? 0 : slot + 1;
    }
    const uint32_t b = h % kBucketModulus;
    for (RuntimeRecord *r = g_buckets[b].load(std::memory_order_acquire); r != nullptr;
         r = r->next.load(std::memory_order_acquire)) {
        if (same_name(r->sym.name, name, len))
            return &r->sym;
    }
    *bucket = b;
    return nullptr;
}

// A new run-time record at the head of the bucket's chain; null when memory ran out
// (the allocator has posted). Caller holds g_mutex.
kiv_symbol *symbol_alloc(const char *name, size_t len, uint32_t bucket)
{
    if (g_records_used >= kRecordsPerBlock) {
        void *block = sysmem_newptrclear(kRecordBlockBytes);
        if (block == nullptr)
            return nullptr;
        g_record_block = static_cast<RuntimeRecord *>(block);
        g_records_used = 0;
    }
    if (len + 1 > kNameBlockBytes - g_name_used) {
        void *block = sysmem_newptr(kNameBlockBytes);
        if (block == nullptr)
            return nullptr;
        g_name_block = static_cast<char *>(block);
        g_name_used = 0;
    }
    char *text = g_name_block + g_name_used;
    std::memcpy(text, name, len);
    text[len] = '\0';
    g_name_used += len + 1;

    RuntimeRecord *r = new (&g_record_block[g_records_used++]) RuntimeRecord;
    r->sym.name = text;
    r->sym.thing = nullptr;
    r->next.store(g_buckets[bucket].load(std::memory_order_relaxed), std::memory_order_relaxed);
    g_buckets[bucket].store(r, std::memory_order_release);
    return &r->sym;
}

void symboltable_addstatic()
{
    for (kiv_symbol &rec : g_static.r) {
        uint32_t slot = symbol_hash(rec.name) % kStaticSlots;
        while (g_static_table[slot] != nullptr)
            slot = (slot + 1 == static_cast<uint32_t>(kStaticSlots)) ? 0 : slot + 1;
        g_static_table[slot] = &rec;
    }
}

inline void ensure_table()
{
    if (!g_ready.load(std::memory_order_acquire)) [[unlikely]]
        symboltable_init();
}

} // namespace

// Well-known records: constant pointers, so they hold before the static table is built.
#define KIV_WELLKNOWN(id, text)                                                          \
    extern "C" kiv_symbol *const kiv_s_##id = &g_static.r[static_index(text)];          \
    extern "C" KIV_EXPORT kiv_symbol *kiv_sym_##id(void) { return kiv_s_##id; }

KIV_WELLKNOWN(int, "int")
KIV_WELLKNOWN(float, "float")
KIV_WELLKNOWN(bang, "bang")
KIV_WELLKNOWN(list, "list")
KIV_WELLKNOWN(set, "set")
KIV_WELLKNOWN(in1, "in1")
KIV_WELLKNOWN(in2, "in2")
KIV_WELLKNOWN(ft1, "ft1")
KIV_WELLKNOWN(assist, "assist")
KIV_WELLKNOWN(anything, "anything")
KIV_WELLKNOWN(dblclick, "dblclick")
KIV_WELLKNOWN(update, "update")
KIV_WELLKNOWN(symbol, "symbol")
KIV_WELLKNOWN(monitor, "monitor")
KIV_WELLKNOWN(empty, "")
KIV_WELLKNOWN(a, "a")
KIV_WELLKNOWN(b, "b")
KIV_WELLKNOWN(c, "c")
KIV_WELLKNOWN(d, "d")
KIV_WELLKNOWN(e, "e")
KIV_WELLKNOWN(f, "f")

#undef KIV_WELLKNOWN

extern "C" KIV_EXPORT void symboltable_init(void)
{
    if (g_ready.load(std::memory_order_acquire))
        return;
    std::call_once(g_init_once, [] {
        // First pool blocks; when one cannot be had, the first insertion asks again.
        if (void *block = sysmem_newptr(kNameBlockBytes)) {
            g_name_block = static_cast<char *>(block);
            g_name_used = 0;
        }
        if (void *block = sysmem_newptrclear(kRecordBlockBytes)) {
            g_record_block = static_cast<RuntimeRecord *>(block);
            g_records_used = 0;
        }
        symboltable_addstatic();
        g_ready.store(true, std::memory_order_release);
        common_symbols_init();
    });
}

namespace {

// The symbol of the len bytes at name: found without the table lock, or
// looked for again and made under it.
inline __attribute__((always_inline)) kiv_symbol *find_or_make(const char *name, size_t len)
{
    uint32_t bucket = 0;
    if (kiv_symbol *s = symbol_lookup(name, len, &bucket))
        return s;
    TableLock lock;
    if (kiv_symbol *s = symbol_lookup(name, len, &bucket))
        return s;
    return symbol_alloc(name, len, bucket);
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *gensym(const char *name)
{
    if (name == nullptr)
        return kiv_s_empty;
    ensure_table();

    size_t len = strnlen(name, kMaxNameLength);
    char stack_buf[kContextStackBytes];
    std::unique_ptr<char[]> heap_buf;
    if (name[0] == '-' && name[1] == '-' && name[2] == '-' && name[3] != '-' &&
        g_context_on.load(std::memory_order_relaxed)) {
        char *buf = stack_buf;
        if (len >= sizeof stack_buf) {
            heap_buf.reset(new (std::nothrow) char[len + 1]);
            if (!heap_buf)
                return nullptr;
            buf = heap_buf.get();
        }
        const uint32_t digits = g_context_digits.load(std::memory_order_relaxed);
        buf[0] = static_cast<char>(digits & 0xff);
        buf[1] = static_cast<char>((digits >> 8) & 0xff);
        buf[2] = static_cast<char>((digits >> 16) & 0xff);
        std::memcpy(buf + 3, name + 3, len - 3);
        buf[len] = '\0';
        name = buf;
    }

    return find_or_make(name, len);
}

kiv_symbol *kiv::symtab::gensym_len(const char *name, size_t len)
{
    if (name == nullptr)
        return kiv_s_empty;
    len = strnlen(name, len < kMaxNameLength ? len : kMaxNameLength);
    if (len >= 3 && name[0] == '-' && name[1] == '-' && name[2] == '-') {
        // A name the context numbering may rewrite: the whole rule on a copy.
        std::string copy(name, len);
        return gensym(copy.c_str());
    }
    ensure_table();
    return find_or_make(name, len);
}

kiv_symbol *kiv::symtab::gensym_of(const kiv_symbol *s)
{
    // (no compiled-in name is rewritten by the context numbering, nor cut)
    const auto at = reinterpret_cast<uintptr_t>(s);
    if (at >= reinterpret_cast<uintptr_t>(&g_static.r[0]) && at < reinterpret_cast<uintptr_t>(&g_static.r[kStaticCount]))
        return &g_static.r[(at - reinterpret_cast<uintptr_t>(&g_static.r[0])) / sizeof(kiv_symbol)];
    return gensym(s->name);
}

extern "C" KIV_EXPORT kiv_atom_long symboltable_count(void)
{
    ensure_table();
    // Posted before the lock: the console may intern names itself.
    post("%lld static symbols", static_cast<long long>(kStaticSlots));
    kiv_atom_long count = kStaticSlots;
    TableLock lock;
    for (const auto &head : g_buckets)
        for (RuntimeRecord *r = head.load(std::memory_order_acquire); r != nullptr;
             r = r->next.load(std::memory_order_acquire))
            ++count;
    return count;
}

extern "C" KIV_EXPORT int symbol_compare(kiv_symbol *a, kiv_symbol *b)
{
    const char *x = a != nullptr ? a->name : "";
    const char *y = b != nullptr ? b->name : "";
    return std::strcmp(x, y) <= 0 ? 1 : 0;
}

extern "C" KIV_EXPORT int utils_usecontext(int flag)
{
    return g_context_on.exchange(flag != 0 ? 1 : 0);
}

extern "C" KIV_EXPORT int utils_contextinuse(void)
{
    return g_context_on.load();
}

extern "C" KIV_EXPORT void utils_setcontext(void *unused, kiv_atom_long n)
{
    (void)unused;
    // Each digit is taken modulo 10, as C's remainder gives it.
    const auto digit = [](kiv_atom_long v) { return static_cast<unsigned char>('0' + v % 10); };
    g_context_digits.store(pack_digits(digit(n / 100), digit(n / 10), digit(n)));
}

extern "C" KIV_EXPORT int utils_getcontextnumber(void)
{
    const uint32_t digits = g_context_digits.load();
    const char text[4] = {static_cast<char>(digits & 0xff), static_cast<char>((digits >> 8) & 0xff),
                          static_cast<char>((digits >> 16) & 0xff), '\0'};
    return std::atoi(text);
}
