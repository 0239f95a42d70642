// The symbol table: every name in the system is one interned record, found by pointer.
//
// Invariants:
// - The 533 compiled-in records sit in g_static.r in their fixed order (the last is ""),
//   and g_static_slots (1973 slots, linear probing) index them, each slot with its
//   name's hash and length. Both are written once by symboltable_init before g_ready is
//   released, and are read-only afterwards.
// - A bit per compiled-in name's hash in g_static_filter: a name whose bit is clear is
//   not compiled in, and skips the static table.
// - Run-time records sit in g_table, open-addressed with linear probing: each slot holds
//   a record, its text, the text's hash and length, so a probe reads no record and a
//   hit reads only its text. Records (24 bytes: the public two fields and a spare) and
//   texts are carved from their own pools in the order they are made. A slot is written
//   in full before its record pointer is published by a release store; readers load the
//   table and its pointers with acquire loads and take no lock. A filled slot never
//   changes. A table more than half full is copied into one twice its size, which is
//   then published; the old one stays readable (a reader on it that misses looks again
//   under the lock).
// - Insertion (a second lookup, carving a record from the pool, placing it in a slot)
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

// A run-time record: the public two fields and a spare word.
struct RuntimeRecord {
    kiv_symbol sym;
    void *spare;
};
static_assert(sizeof(RuntimeRecord) * kRecordsPerBlock == kRecordBlockBytes);
static_assert(std::atomic<RuntimeRecord *>::is_always_lock_free);

struct Slot {
    std::atomic<RuntimeRecord *> rec;
    const char *text;
    uint32_t hash;
    uint32_t len;
};
static_assert(sizeof(Slot) == 24);

struct Table {
    size_t mask;   // slots - 1 (slots is a power of two)
    unsigned shift; // 64 - log2(slots)
    Slot *slots;
    Table *older; // the table this one was copied from, kept for its readers
};

inline size_t home_slot(const Table *t, uint32_t h)
{
    return static_cast<size_t>((static_cast<uint64_t>(h) * 0x9e3779b97f4a7c15ull) >> t->shift);
}

// A slot of the static table: the record's index + 1 (0: empty), its name's hash and length.
struct StaticSlot {
    uint32_t hash;
    uint16_t len;
    uint16_t rec;
};
static_assert(kStaticCount < 65535);
constinit StaticSlot g_static_slots[kStaticSlots] = {};
constinit std::atomic<Table *> g_table{nullptr};
size_t g_table_count = 0; // records in g_table, under g_mutex

constexpr int kFilterBits = 16384;
constinit uint64_t g_static_filter[kFilterBits / 64] = {};

inline uint32_t filter_bit(uint32_t h)
{
    return (h * 0x9e3779b1u) >> (32 - 14);
}
static_assert(kFilterBits == 1 << 14);

inline bool maybe_static(uint32_t h)
{
    const uint32_t b = filter_bit(h);
    return (g_static_filter[b >> 6] >> (b & 63)) & 1u;
}

// The pools, touched only under g_mutex (or by symboltable_init before g_ready).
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

// The tables' hash of the len bytes at name, eight at a time; nothing past them is read.
inline uint32_t table_hash(const char *name, size_t len)
{
    constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
    uint64_t h = (len + 1) * k;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, name + i, 8);
        h = (h ^ w) * k;
    }
    const size_t rest = len - i;
    if (rest != 0) {
        const char *p = name + i;
        uint64_t w;
        if (rest >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + rest - 4, 4);
            w = (static_cast<uint64_t>(hi) << 32) | lo;
        } else {
            w = (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
                (static_cast<uint64_t>(static_cast<unsigned char>(p[rest >> 1])) << 8) |
                static_cast<unsigned char>(p[rest - 1]);
        }
        h = (h ^ w) * k;
    }
    return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
}

inline uint32_t table_hash(const char *name)
{
    return table_hash(name, std::strlen(name));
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

// The record of a text, or null with its hash. No lock.
kiv_symbol *symbol_lookup(const char *name, size_t len, uint32_t *hash)
{
    const uint32_t h = table_hash(name, len);
    if (maybe_static(h)) {
        for (uint32_t slot = h % kStaticSlots; g_static_slots[slot].rec != 0;) {
            const StaticSlot &e = g_static_slots[slot];
            if (e.hash == h && e.len == len) {
                kiv_symbol *s = &g_static.r[e.rec - 1];
                if (std::memcmp(s->name, name, len) == 0)
                    return s;
            }
            slot = (slot + 1 == static_cast<uint32_t>(kStaticSlots)) ? 0 : slot + 1;
        }
    }
    *hash = h;
    const Table *t = g_table.load(std::memory_order_acquire);
    if (t == nullptr)
        return nullptr;
    for (size_t i = home_slot(t, h);; i = (i + 1) & t->mask) {
        const Slot &slot = t->slots[i];
        RuntimeRecord *r = slot.rec.load(std::memory_order_acquire);
        if (r == nullptr)
            return nullptr;
        if (slot.hash == h && slot.len == len && std::memcmp(slot.text, name, len) == 0)
            return &r->sym;
    }
}

// A table of 2^bits slots, empty; null when memory ran out.
Table *table_new(unsigned bits)
{
    const size_t n = size_t(1) << bits;
    void *block = sysmem_newptrclear(sizeof(Table) + n * sizeof(Slot));
    if (block == nullptr)
        return nullptr;
    Table *t = static_cast<Table *>(block);
    t->mask = n - 1;
    t->shift = 64 - bits;
    t->slots = reinterpret_cast<Slot *>(t + 1);
    return t;
}

// Puts r in a free slot of t, its record pointer stored last, with the given order.
// Caller holds g_mutex.
void table_place(Table *t, RuntimeRecord *r, const char *text, uint32_t h, uint32_t len, std::memory_order order)
{
    size_t i = home_slot(t, h);
    while (t->slots[i].rec.load(std::memory_order_relaxed) != nullptr)
        i = (i + 1) & t->mask;
    t->slots[i].text = text;
    t->slots[i].hash = h;
    t->slots[i].len = len;
    t->slots[i].rec.store(r, order);
}

// A table with room for one more record: the current one, or a copy twice its size
// published in its place; null when memory ran out. Caller holds g_mutex.
Table *table_with_room()
{
    Table *t = g_table.load(std::memory_order_relaxed);
    if (t != nullptr && (g_table_count + 1) * 2 <= t->mask + 1)
        return t;
    Table *bigger = table_new(t == nullptr ? 15 : 64 - t->shift + 1);
    if (bigger == nullptr)
        return nullptr;
    if (t != nullptr)
        for (size_t i = 0; i <= t->mask; ++i)
            if (RuntimeRecord *r = t->slots[i].rec.load(std::memory_order_relaxed))
                table_place(bigger, r, t->slots[i].text, t->slots[i].hash, t->slots[i].len, std::memory_order_relaxed);
    bigger->older = t;
    g_table.store(bigger, std::memory_order_release);
    return bigger;
}

// A new run-time record, published in the table; null when memory ran out (the
// allocator has posted). Caller holds g_mutex.
kiv_symbol *symbol_alloc(const char *name, size_t len, uint32_t hash)
{
    Table *t = table_with_room();
    if (t == nullptr)
        return nullptr;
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
    r->spare = nullptr;
    table_place(t, r, text, hash, static_cast<uint32_t>(len), std::memory_order_release);
    ++g_table_count;
    return &r->sym;
}

void symboltable_addstatic()
{
    for (int i = 0; i < kStaticCount; ++i) {
        const char *name = g_static.r[i].name;
        const uint32_t h = table_hash(name);
        uint32_t slot = h % kStaticSlots;
        while (g_static_slots[slot].rec != 0)
            slot = (slot + 1 == static_cast<uint32_t>(kStaticSlots)) ? 0 : slot + 1;
        g_static_slots[slot] = StaticSlot{h, static_cast<uint16_t>(std::strlen(name)), static_cast<uint16_t>(i + 1)};
        const uint32_t b = filter_bit(h);
        g_static_filter[b >> 6] |= uint64_t(1) << (b & 63);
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
        // The first pool blocks and table; when one cannot be had, the first insertion asks again.
        if (void *block = sysmem_newptr(kNameBlockBytes)) {
            g_name_block = static_cast<char *>(block);
            g_name_used = 0;
        }
        if (void *block = sysmem_newptrclear(kRecordBlockBytes)) {
            g_record_block = static_cast<RuntimeRecord *>(block);
            g_records_used = 0;
        }
        g_table.store(table_new(15), std::memory_order_release);
        symboltable_addstatic();
        g_ready.store(true, std::memory_order_release);
        common_symbols_init();
    });
}

namespace {

// The symbol of the len bytes at name: found without the table lock, or
// looked for again and made under it.
__attribute__((noinline)) kiv_symbol *find_or_make_locked(const char *name, size_t len)
{
    uint32_t hash = 0;
    TableLock lock;
    if (kiv_symbol *s = symbol_lookup(name, len, &hash))
        return s;
    return symbol_alloc(name, len, hash);
}

inline __attribute__((always_inline)) kiv_symbol *find_or_make(const char *name, size_t len)
{
    uint32_t hash = 0;
    if (kiv_symbol *s = symbol_lookup(name, len, &hash)) [[likely]]
        return s;
    return find_or_make_locked(name, len);
}

} // namespace

namespace {

// The symbol of a "---" name of len bytes with the context number in place of the
// dashes; null when a long name's copy cannot be had.
__attribute__((noinline)) kiv_symbol *gensym_in_context(const char *name, size_t len)
{
    char stack_buf[kContextStackBytes];
    std::unique_ptr<char[]> heap_buf;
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
    return find_or_make(buf, len);
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *gensym(const char *name)
{
    if (name == nullptr)
        return kiv_s_empty;
    ensure_table();

    const size_t len = strnlen(name, kMaxNameLength);
    if (name[0] == '-' && name[1] == '-' && name[2] == '-' && name[3] != '-' &&
        g_context_on.load(std::memory_order_relaxed)) [[unlikely]]
        return gensym_in_context(name, len);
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
    return count + static_cast<kiv_atom_long>(g_table_count);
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
