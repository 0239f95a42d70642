// File formats: the suffix table, file kinds and the type sniffers.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "files/files_private.h"

namespace {

struct Sniffer {
    kiv_uint32 type;
    kiv_sniffer_fn fn;
};

struct Formats {
    std::mutex lock;
    std::vector<kiv_fileformat *> entries; // never freed: callers keep the records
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
        };
        for (auto &e : base)
            r->entries.push_back(new kiv_fileformat{gensym(e.suffix), e.type, 0, gensym(e.kind)});
        r->sniffers.push_back({KIV_TYPE_KIVB, sniff_kivb});
        r->sniffers.push_back({KIV_TYPE_JSON, sniff_json});
        r->sniffers.push_back({KIV_TYPE_TEXT, sniff_text});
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

extern "C" KIV_EXPORT kiv_err fileformat_define(const char *suffix, kiv_uint32 type, kiv_int32 flags, kiv_symbol *kind)
{
    if (!suffix || suffix[0] != '.' || !suffix[1])
        return KIV_ERR_GENERIC;
    kiv_symbol *s = gensym(suffix);
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    for (kiv_fileformat *e : f.entries)
        if (e->suffix == s) {
            e->type = type;
            e->flags = flags;
            e->kind = kind;
            return KIV_ERR_NONE;
        }
    f.entries.push_back(new kiv_fileformat{s, type, flags, kind});
    return KIV_ERR_NONE;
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

extern "C" KIV_EXPORT kiv_err fileformat_installsniffer(kiv_uint32 type, kiv_sniffer_fn fn)
{
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    Formats &f = formats();
    std::lock_guard<std::mutex> g(f.lock);
    // before the text sniffer, which takes almost anything
    f.sniffers.insert(f.sniffers.end() - 1, Sniffer{type, fn});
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
        if (s.fn(bytes, size))
            return s.type;
    return 0;
}

extern "C" KIV_EXPORT kiv_err fileformat_sniffname(const char *name, short path, kiv_uint32 *type)
{
    char full[KIV_PATH_MAX];
    if (!name || path_topotentialname(path, name, full, 1) != 0)
        return KIV_ERR_GENERIC;
    kiv_uint32 t = fileformat_suffixtotype(name);
    if (!t) {
        std::FILE *fp = std::fopen(full, "rb");
        if (!fp)
            return KIV_ERR_GENERIC;
        unsigned char buf[512];
        size_t n = std::fread(buf, 1, sizeof buf, fp);
        std::fclose(fp);
        t = fileformat_sniffbytes(buf, kiv_ptr_int(n));
    }
    if (type)
        *type = t;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_symbol *filekind_findbysuffix(const char *name)
{
    kiv_fileformat *e = name ? find_suffix(name, nullptr, 0) : nullptr;
    return e ? e->kind : nullptr;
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

extern "C" KIV_EXPORT kiv_err filekind_getfiletypes(kiv_symbol *kind, kiv_int32 *count, kiv_uint32 *types,
                                                    kiv_int32 *flags)
{
    if (!count || !types)
        return KIV_ERR_INVALID_PTR;
    *count = 0;
    if (flags)
        *flags = 0;
    Kinds &k = kinds();
    std::lock_guard<std::mutex> g(k.lock);
    for (auto &e : k.list)
        if (e.first == kind) {
            for (kiv_uint32 t : e.second)
                if (*count < KIV_FILEKIND_MAXTYPES)
                    types[(*count)++] = t;
            return KIV_ERR_NONE;
        }
    return KIV_ERR_GENERIC;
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
    Kinds &k = kinds();
    std::lock_guard<std::mutex> g(k.lock);
    for (auto &kd : k.list)
        if (std::find(kd.second.begin(), kd.second.end(), t) != kd.second.end()) {
            out->kind = kd.first;
            out->type = t;
            return KIV_ERR_NONE;
        }
    return KIV_ERR_GENERIC;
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
