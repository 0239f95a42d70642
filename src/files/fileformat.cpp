// File formats: the suffix table, file kinds and the type sniffers.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "collectives/xpcoll.h"
#include "files/files_private.h"
#include "files/files_shared.h"
#include "platform/kiv_platform.h"

namespace {

// A type is recognised by a function, by its first bytes, or by both.
struct Sniffer {
    kiv_uint32 type;
    kiv_sniffer_fn fn;
    std::string pattern;

    bool matches(const unsigned char *b, kiv_ptr_int n) const
    {
        if (!pattern.empty() && (n < kiv_ptr_int(pattern.size()) || std::memcmp(b, pattern.data(), pattern.size())))
            return false;
        return !fn || fn(b, n);
    }
};

struct Formats {
    std::mutex lock;
    std::vector<kiv_fileformat *> entries; // never freed: callers keep the records
    std::map<const kiv_fileformat *, std::vector<kiv_symbol *>> associations;
    std::vector<Sniffer> sniffers;
};

kiv_int32 sniff_json(const unsigned char *b, kiv_ptr_int n)
{
    kiv_ptr_int i = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        i = 3;
    while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n'))
        i++;
    return i < n && (b[i] == '{' || b[i] == '[') ? 1 : 0;
}

kiv_int32 sniff_kivb(const unsigned char *b, kiv_ptr_int n)
{
    // a 32-bit little-endian version, 2 or 3, then the token stream
    return n >= 4 && (b[0] == 2 || b[0] == 3) && b[1] == 0 && b[2] == 0 && b[3] == 0 ? 1 : 0;
}

kiv_int32 sniff_text(const unsigned char *b, kiv_ptr_int n)
{
    if (n == 0)
        return 0;
    for (kiv_ptr_int i = 0; i < n; i++) {
        unsigned char c = b[i];
        if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f'))
            return 0;
    }
    return 1;
}

Formats &formats()
{
    static Formats *f = [] {
        auto *r = new Formats;
        struct {
            const char *suffix;
            kiv_uint32 type;
            const char *kind;
        } base[] = {
            {".kve64", KIV_TYPE_EXTERNAL, "external"}, {".kivpat", KIV_TYPE_JSON, "patcher"},
            {".kivhelp", KIV_TYPE_JSON, "helpfile"},   {".json", KIV_TYPE_JSON, "json"},
            {".kivproj", KIV_TYPE_PROJECT, "project"}, {".kivb", KIV_TYPE_KIVB, "patcher"},
            {".txt", KIV_TYPE_TEXT, "textfile"},       {".kivlesson", KIV_FOURCC('k', 'L', 's', 'n'), "lesson"},
            {".svg", KIV_FOURCC('s', 'v', 'g', ' '), "vectorimagefile"},
        };
        for (auto &e : base)
            r->entries.push_back(new kiv_fileformat{gensym(e.suffix), e.type, 0, gensym(e.kind)});
        r->sniffers.push_back({KIV_TYPE_KIVB, sniff_kivb, {}});
        r->sniffers.push_back({KIV_TYPE_JSON, sniff_json, {}});
        r->sniffers.push_back({KIV_TYPE_TEXT, sniff_text, {}});
        return r;
    }();
    return *f;
}

// The entry whose suffix ends the name (case-free), among the types.
kiv_fileformat *find_suffix(const char *name, const kiv_uint32 *types, kiv_int32 numtypes)
{
    std::string lname = kiv::files::lower(name);
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    kiv_fileformat *best = nullptr;
    for (kiv_fileformat *e : f.entries) {
        std::string suf = kiv::files::lower(e->suffix->name);
        if (lname.size() <= suf.size() || lname.compare(lname.size() - suf.size(), suf.size(), suf) != 0)
            continue;
        bool wanted = numtypes <= 0 || !types;
        for (kiv_int32 i = 0; !wanted && i < numtypes; i++)
            wanted = types[i] == 0 || types[i] == e->type;
        if (wanted && (!best || std::strlen(e->suffix->name) > std::strlen(best->suffix->name)))
            best = e;
    }
    return best;
}

}  // namespace

namespace {

// The entry of a suffix (of that type, unless any type will do), or null.
kiv_fileformat *entry_locked(Formats &f, kiv_symbol *suffix, kiv_uint32 type, bool anytype)
{
    for (kiv_fileformat *e : f.entries)
        if (e->suffix == suffix && (anytype || e->type == type))
            return e;
    return nullptr;
}

void add_association_locked(Formats &f, const kiv_fileformat *e, kiv_symbol *extra)
{
    if (!extra || !extra->name || !*extra->name)
        return;
    auto &list = f.associations[e];
    if (std::find(list.begin(), list.end(), extra) == list.end())
        list.push_back(extra);
}

} // namespace

extern "C" KIV_EXPORT kiv_err fileformat_init(void)
{
    formats();
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err fileformat_define(const char *suffix, kiv_uint32 type, kiv_int32 flags, kiv_symbol *kind,
                                                kiv_symbol *extra)
{
    if (!suffix || suffix[0] != '.' || !suffix[1])
        return KIV_ERR_GENERIC;
    kiv_symbol *s = gensym(suffix);
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    kiv_fileformat *e = entry_locked(f, s, 0, true);
    if (e) {
        e->type = type;
        e->flags = flags;
        e->kind = kind;
    } else {
        e = f.entries.emplace_back(new kiv_fileformat{s, type, flags, kind});
    }
    add_association_locked(f, e, extra);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err fileformat_addassociation(kiv_symbol *extra, const char *suffix, kiv_uint32 type)
{
    if (!suffix || !extra)
        return KIV_ERR_INVALID_PTR;
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    kiv_fileformat *e = entry_locked(f, gensym(suffix), type, false);
    if (!e)
        return KIV_ERR_GENERIC;
    add_association_locked(f, e, extra);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_symbol *fileformat_getassociation(const char *suffix, kiv_atom_long index)
{
    if (!suffix || index < 0)
        return nullptr;
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    auto it = f.associations.find(entry_locked(f, gensym(suffix), 0, true));
    if (it == f.associations.end() || size_t(index) >= it->second.size())
        return nullptr;
    return it->second[size_t(index)];
}

extern "C" KIV_EXPORT kiv_fileformat *fileformat_lookup(char *name, kiv_uint32 *types, kiv_int32 numtypes,
                                                        kiv_int32 flags)
{
    (void)flags;
    if (!name)
        return nullptr;
    kiv_fileformat *e = find_suffix(name, types, numtypes);
    if (!e)
        return nullptr;
    name[std::strlen(name) - std::strlen(e->suffix->name)] = '\0';
    if (types && numtypes >= 1 && types[0] == 0)
        types[0] = e->type;
    return e;
}

extern "C" KIV_EXPORT kiv_uint32 fileformat_suffixtotype(const char *name)
{
    kiv_fileformat *e = name ? find_suffix(name, nullptr, 0) : nullptr;
    return e ? e->type : 0;
}

extern "C" KIV_EXPORT const char *fileformat_typetosuffix(kiv_uint32 type)
{
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    for (kiv_fileformat *e : f.entries)
        if (e->type == type)
            return e->suffix->name;
    return nullptr;
}

extern "C" KIV_EXPORT void fileformat_typetostring(kiv_uint32 type, char *out)
{
    if (!out)
        return;
    for (int i = 0; i < 4; i++)
        out[i] = char((type >> (24 - 8 * i)) & 0xFF);
    out[4] = '\0';
}

extern "C" KIV_EXPORT kiv_err fileformat_installsniffer(kiv_uint32 type, kiv_sniffer_fn fn, kiv_int32 length,
                                                        const void *pattern)
{
    if (length < 0 || length > 1024 || (length > 0 && !pattern) || (!fn && length == 0))
        return KIV_ERR_INVALID_PTR;
    Sniffer sn{type, fn, length > 0 ? std::string(static_cast<const char *>(pattern), size_t(length)) : std::string()};
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    // before the text sniffer, which takes almost anything
    f.sniffers.insert(f.sniffers.end() - 1, std::move(sn));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_uint32 fileformat_sniffbytes(const unsigned char *bytes, kiv_ptr_int size)
{
    if (!bytes || size <= 0)
        return 0;
    std::vector<Sniffer> list;
    {
        Formats &f = formats();
        std::lock_guard<std::mutex> g(f.lock);
        list = f.sniffers;
    }
    for (const Sniffer &s : list)
        if (s.matches(bytes, size))
            return s.type;
    return 0;
}

extern "C" KIV_EXPORT kiv_err fileformat_sniffname(const char *name, short path, kiv_uint32 *type)
{
    if (name && path > 0) // a collective's entry has its own type
        return xpcoll_filetype(name, path, type);
    char full[KIV_PATH_MAX];
    if (!name || path_topotentialname(path, name, full, 1) != 0)
        return KIV_ERR_GENERIC;
    kiv_uint32 t = fileformat_suffixtotype(name);
    if (!t) {
        std::string head;
        if (!kiv::plat::file_read_all(full, &head, 512))
            return KIV_ERR_GENERIC;
        t = fileformat_sniffbytes(reinterpret_cast<const unsigned char *>(head.data()), kiv_ptr_int(head.size()));
    }
    if (type)
        *type = t;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err fileformat_matchsuffix(const char *name, kiv_symbol **suffix, const kiv_uint32 *types,
                                                     kiv_int32 numtypes)
{
    kiv_fileformat *e = name ? find_suffix(name, types, numtypes) : nullptr;
    if (suffix)
        *suffix = e ? e->suffix : gensym("");
    return e ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_symbol *fileformat_typetosym(kiv_uint32 type)
{
    char t[5];
    fileformat_typetostring(type, t);
    return gensym(t);
}

extern "C" KIV_EXPORT kiv_err filetype_defaultextension(const char *typetext, kiv_symbol **ext)
{
    if (ext)
        *ext = gensym("");
    if (!typetext || std::strlen(typetext) != 4)
        return KIV_ERR_GENERIC;
    const auto *t = reinterpret_cast<const unsigned char *>(typetext);
    const kiv_uint32 type = KIV_FOURCC(t[0], t[1], t[2], t[3]);
    const char *suffix = fileformat_typetosuffix(type);
    if (!suffix)
        return KIV_ERR_GENERIC;
    if (ext)
        *ext = gensym(suffix);
    return KIV_ERR_NONE;
}

// ---- the kind registry: kind -> its four-character types ----

namespace {

struct Kinds {
    std::mutex lock;
    std::vector<std::pair<kiv_symbol *, std::vector<kiv_uint32>>> list; // in definition order
};

Kinds &kinds()
{
    static Kinds *k = [] {
        auto *r = new Kinds;
        Formats &f = formats();
        std::lock_guard<std::mutex> g(f.lock);
        for (kiv_fileformat *e : f.entries) {
            if (!e->kind)
                continue;
            auto it = r->list.begin();
            while (it != r->list.end() && it->first != e->kind)
                ++it;
            if (it == r->list.end())
                it = r->list.insert(r->list.end(), {e->kind, {}});
            if (std::find(it->second.begin(), it->second.end(), e->type) == it->second.end())
                it->second.push_back(e->type);
        }
        return r;
    }();
    return *k;
}

}  // namespace

extern "C" KIV_EXPORT kiv_err filekind_define(kiv_symbol *kind, kiv_uint32 type)
{
    if (!kind || !kind->name || !*kind->name || !type)
        return KIV_ERR_GENERIC;
    Kinds &k = kinds();
    std::lock_guard<std::mutex> g(k.lock);
    for (auto &e : k.list)
        if (e.first == kind) {
            if (std::find(e.second.begin(), e.second.end(), type) == e.second.end())
                e.second.push_back(type);
            return KIV_ERR_NONE;
        }
    k.list.push_back({kind, {type}});
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err filekind_getfiletypes(kiv_symbol *kind, kiv_int32 *count, kiv_uint32 **types, char *flag)
{
    if (!count || !types)
        return KIV_ERR_INVALID_PTR;
    *count = 0;
    *types = nullptr;
    if (flag)
        *flag = 0;
    std::vector<kiv_uint32> found;
    {
        Kinds &k = kinds();
        std::lock_guard<std::mutex> g(k.lock);
        auto it = k.list.begin();
        while (it != k.list.end() && it->first != kind)
            ++it;
        if (it == k.list.end())
            return KIV_ERR_GENERIC;
        found = it->second;
    }
    if (found.empty())
        return KIV_ERR_NONE;
    auto *out = static_cast<kiv_uint32 *>(sysmem_newptr(kiv_atom_long(found.size() * sizeof(kiv_uint32))));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    std::copy(found.begin(), found.end(), out);
    *types = out;
    *count = kiv_int32(found.size());
    if (flag)
        *flag = 1;
    return KIV_ERR_NONE;
}

namespace {

kiv_symbol *kind_of_type(kiv_uint32 type)
{
    Kinds &k = kinds();
    std::lock_guard<std::mutex> g(k.lock);
    for (auto &kd : k.list)
        if (std::find(kd.second.begin(), kd.second.end(), type) != kd.second.end())
            return kd.first;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err filekind_findbysuffix(const char *name, kiv_uint32 deftype, kiv_symbol **kind)
{
    kiv_fileformat *e = name ? find_suffix(name, nullptr, 0) : nullptr;
    kiv_symbol *k = e && e->kind ? e->kind : deftype ? kind_of_type(deftype) : nullptr;
    if (kind)
        *kind = k;
    return k ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err filekind_getname(const char *name, short path, kiv_symbol **kind)
{
    kiv_filekind fk;
    kiv_err err = filekind_lookup(name, path, &fk);
    if (kind)
        *kind = err == KIV_ERR_NONE ? fk.kind : nullptr;
    return err;
}

extern "C" KIV_EXPORT kiv_err typelist_make(kiv_uint32 *types, kiv_int32 selection, kiv_int32 *count)
{
    if (!types || !count)
        return KIV_ERR_INVALID_PTR;
    static const struct {
        kiv_int32 bit;
        kiv_uint32 type;
    } table[] = {
        {KIV_TYPELIST_PATCHERS, KIV_TYPE_JSON},   {KIV_TYPELIST_PATCHERS, KIV_TYPE_KIVB},
        {KIV_TYPELIST_PATCHERS, KIV_TYPE_TEXT},   {KIV_TYPELIST_EXTERNALS, KIV_TYPE_EXTERNAL},
        {KIV_TYPELIST_COLLECTIVES, KIV_TYPE_COLLECTIVE}, {KIV_TYPELIST_PROJECTS, KIV_TYPE_PROJECT},
    };
    kiv_int32 n = 0;
    for (const auto &e : table)
        if ((selection & e.bit) && n < KIV_TYPELIST_MAX)
            types[n++] = e.type;
    *count = n;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err filekind_lookup(const char *name, short path, kiv_filekind *out)
{
    if (!name || !out)
        return KIV_ERR_INVALID_PTR;
    out->kind = nullptr;
    out->type = 0;
    kiv_fileformat *e = find_suffix(name, nullptr, 0);
    if (e && e->kind) {
        out->kind = e->kind;
        out->type = e->type;
        return KIV_ERR_NONE;
    }
    kiv_uint32 t = 0;
    if (fileformat_sniffname(name, path, &t) != 0 || !t)
        return KIV_ERR_GENERIC;
    kiv_symbol *k = kind_of_type(t);
    if (!k)
        return KIV_ERR_GENERIC;
    out->kind = k;
    out->type = t;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void filekind_dump(void)
{
    Kinds &k = kinds();
    std::lock_guard<std::mutex> g(k.lock);
    for (auto &kd : k.list) {
        std::string line = kd.first->name;
        line += ":";
        for (kiv_uint32 t : kd.second) {
            char s[5];
            fileformat_typetostring(t, s);
            line += " '";
            line += s;
            line += "'";
        }
        post("%s", line.c_str());
    }
}

extern "C" KIV_EXPORT void fileformat_dump(void)
{
    std::vector<kiv_fileformat> list;
    {
        Formats &f = formats();
        std::lock_guard<std::mutex> g(f.lock);
        for (const kiv_fileformat *e : f.entries)
            list.push_back(*e);
    }
    for (const kiv_fileformat &e : list) {
        // another suffix of the same letters in another case
        int ambiguous = 0;
        for (const kiv_fileformat &o : list)
            if (&o != &e && kiv::files::lower(o.suffix->name) == kiv::files::lower(e.suffix->name))
                ambiguous = 1;
        char t[5];
        fileformat_typetostring(e.type, t);
        post("%s -> %s, flags %ld, ambiguous %d", e.suffix->name, t, long(e.flags), ambiguous);
    }
}

std::vector<std::string> kiv::files::suffixes_of(kiv_uint32 type)
{
    std::vector<std::string> out;
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    for (const kiv_fileformat *e : f.entries)
        if (e->type == type)
            out.emplace_back(e->suffix->name);
    return out;
}
