// Helpers of the sound-file header tests: a scratch folder, headers written
// to bytes, bytes read back as an open memory file, chunks built by hand, and
// the checks every answer of the reader must pass.
#pragma once

#include <kiv/kiv_path.h>
#include <kiv/kiv_sndfile.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include "audio/sndfile.h"
#include "kiv_test_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sndtest {

using Bytes = std::vector<unsigned char>;

constexpr uint16_t kFailed = 65535;
constexpr kiv_int32 kWantBoth = KIV_SNDFILE_WANT_INST | KIV_SNDFILE_WANT_MARK;

inline kiv_uint32 fourcc(const char *s)
{
    return KIV_FOURCC(static_cast<unsigned char>(s[0]), static_cast<unsigned char>(s[1]),
                      static_cast<unsigned char>(s[2]), static_cast<unsigned char>(s[3]));
}

// A fresh folder with its path id, removed with its contents.
class Folder {
public:
    Folder()
    {
        const char *t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/kivsnd.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        m_dir = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", m_dir.c_str());
        m_id = path_addrecord(&rec);
    }
    ~Folder()
    {
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    const std::string &dir() const { return m_dir; }
    short id() const { return m_id; }
    std::string full(const std::string &name) const { return m_dir + "/" + name; }
    void write(const std::string &name, const Bytes &b) const
    {
        std::ofstream f(full(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    Bytes read(const std::string &name) const
    {
        std::ifstream f(full(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    std::string m_dir;
    short m_id = 0;
};

// The bytes sndfile_writeheader writes into a new file (its result in *err).
inline Bytes written(const Folder &folder, kiv_uint32 type, kiv_int32 databytes, kiv_int32 channels,
                     kiv_int32 bytes, kiv_int32 rate, kiv_uint32 compression, kiv_err *err = nullptr)
{
    const std::string name = folder.full("written.tmp");
    kiv_filehandle f = nullptr;
    if (sysfile_createpath(name.c_str(), KIV_RW_PERM, &f) != 0) {
        ADD_FAILURE() << "cannot make " << name;
        return {};
    }
    const kiv_err e = sndfile_writeheader(f, type, databytes, channels, bytes, rate, compression);
    if (err)
        *err = e;
    sysfile_close(f);
    Bytes out = folder.read("written.tmp");
    std::remove(name.c_str());
    return out;
}

// The header of bytes read through an open memory file over an exact copy
// of them (the copy's end is the heap block's end).
inline uint16_t info_of(const Bytes &b, kiv_uint32 type, sndfile_info_record *rec, kiv_int32 flags = kWantBoth,
                        const char *name = "mem")
{
    std::vector<char> copy(b.begin(), b.end());
    char none = 0;
    kiv_filehandle f = nullptr;
    if (sysfile_openptrsize(copy.empty() ? &none : copy.data(), kiv_ptr_int(copy.size()), KIV_SYSFILE_KEEPMEMORY,
                            &f) != 0) {
        ADD_FAILURE() << "no memory file";
        return 0;
    }
    const uint16_t r = sndfile_info_fromfile(f, type, name, flags, rec);
    sysfile_close(f);
    return r;
}

// ---- building files by hand ----

inline void be16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
inline void be32(Bytes &b, uint32_t v)
{
    be16(b, v >> 16);
    be16(b, v);
}
inline void le16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void le32(Bytes &b, uint32_t v)
{
    le16(b, v);
    le16(b, v >> 16);
}
inline void text(Bytes &b, const char *s) { b.insert(b.end(), s, s + std::strlen(s)); }
inline void raw(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }

// A big-endian chunk: id, the declared size, then the body as given.
inline Bytes chunk(const char *id, uint32_t size, const Bytes &body)
{
    Bytes b;
    text(b, id);
    be32(b, size);
    raw(b, body);
    return b;
}
inline Bytes chunk(const char *id, const Bytes &body) { return chunk(id, uint32_t(body.size()), body); }

// 44100 as an 80-bit extended float.
inline Bytes rate44100() { return {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}; }

// A common chunk's 18-byte body.
inline Bytes comm_body(int channels, uint32_t frames, int bits, const Bytes &rate = rate44100())
{
    Bytes b;
    be16(b, uint32_t(channels));
    be32(b, frames);
    be16(b, uint32_t(bits));
    raw(b, rate);
    return b;
}

// FORM AIFF around chunks (the form size as the chunks add up).
inline Bytes aiff_form(const std::vector<Bytes> &chunks, const char *form = "AIFF")
{
    Bytes inner;
    text(inner, form);
    for (const Bytes &c : chunks)
        raw(inner, c);
    return chunk("FORM", inner);
}

// A sound-data chunk of n zero bytes.
inline Bytes ssnd(uint32_t n)
{
    Bytes body(8 + n, 0);
    return chunk("SSND", body);
}

// A marker chunk's body: the count as declared, then markers (id, position,
// name).
struct Marker {
    int id;
    uint32_t position;
    std::string name;
};
inline Bytes mark_body(uint32_t count, const std::vector<Marker> &markers)
{
    Bytes b;
    be16(b, count);
    for (const Marker &m : markers) {
        be16(b, uint32_t(m.id));
        be32(b, m.position);
        b.push_back(static_cast<unsigned char>(m.name.size()));
        text(b, m.name.c_str());
        if ((7 + m.name.size()) & 1)
            b.push_back(0);
    }
    return b;
}

// An instrument chunk's 20-byte body.
inline Bytes inst_body()
{
    Bytes b = {60, 0xFE, 24, 96, 1, 127}; // base note, detune -2, notes, velocities
    be16(b, uint32_t(-6 & 0xFFFF));      // gain
    for (int v : {1, 1, 2, 0, 3, 4})     // sustain and release loops
        be16(b, uint32_t(v));
    return b;
}

// ---- checks of every answer ----

inline uint16_t native16(const unsigned char *p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t native32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Walks a marker copy by its count as a caller would: every marker lies
// inside the chunk's bytes and inside the block. The markers walked.
inline int walk_markers(const void *copy)
{
    const auto *p = static_cast<const unsigned char *>(copy);
    const uint64_t block = uint64_t(sysmem_ptrsize(const_cast<void *>(copy)));
    const uint64_t whole = uint64_t(native32(p + 4)) + 8;
    EXPECT_GE(block, 272u);
    EXPECT_GE(block, whole);
    const int count = native16(p + 8);
    uint64_t at = 10;
    for (int i = 0; i < count; i++) {
        if (at + 7 > whole || at + 7 + p[at + 6] > whole) {
            ADD_FAILURE() << "marker " << i << " of " << count << " lies past the chunk";
            return i;
        }
        at += (7 + uint64_t(p[at + 6]) + 1) & ~uint64_t(1);
    }
    return count;
}

// An answer is 0 or 65535; on 65535 no copy was handed out; on 0 the marker
// copy walks inside. Frees the copies.
inline void check_and_free(uint16_t result, sndfile_info_record &rec)
{
    EXPECT_TRUE(result == 0 || result == kFailed) << result;
    if (result != 0) {
        EXPECT_EQ(rec.instchunk, nullptr);
        EXPECT_EQ(rec.markchunk, nullptr);
    } else {
        EXPECT_GT(rec.channels, 0);
        EXPECT_GT(rec.bytespersample, 0);
        if (rec.instchunk) {
            EXPECT_GE(sysmem_ptrsize(rec.instchunk), 28);
        }
        if (rec.markchunk)
            walk_markers(rec.markchunk);
    }
    sysmem_freeptr(rec.instchunk);
    sysmem_freeptr(rec.markchunk);
    rec.instchunk = rec.markchunk = nullptr;
}

} // namespace sndtest
