// The collective container format: big-endian chunks (a code, a length that
// counts its own 8 header bytes, the contents), the 16-byte header holding
// the directory's offset, the entries' bytes back to back, and the "dlst"
// directory of one "dire" container per entry.
//
// Every length, offset and size is read from an untrusted file: a top-level
// chunk must fit in the bytes that remain before anything is allocated, a
// child must have 8 <= length <= the room left in its parent, a number field
// exactly 4 content bytes (a wide one 8), and a string is cut at the end of
// its chunk and at 511 bytes. An entry whose bytes reach past the file is
// kept and refuses to open.
#include "collectives/xpcoll.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The array reference takes only a literal of four characters and its terminator, so a tag of any
// other length does not compile.
constexpr kiv_uint32 code(const char (&s)[5])
{
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

constexpr kiv_uint32 kDlst = code("dlst"), kDire = code("dire"), kType = code("type"), kFnam = code("fnam"),
                     kSz32 = code("sz32"), kOf32 = code("of32"), kVers = code("vers"), kRsrc = code("rsrc"),
                     kRsid = code("rsid"), kRnam = code("rnam"), kAuth = code("auth"), kCrea = code("crea"),
                     kSrvc = code("srvc"), kComp = code("comp"), kDcpt = code("dcpt"), kFlag = code("flag"),
                     kMdat = code("mdat"), kCksm = code("cksm"), kXdll = code("xdll"), kIlaf = code("iLaF");
// Returned when the bytes break the format; errors from the sysfile calls are passed on unchanged.
constexpr kiv_err kMalformed = -1;
constexpr size_t kNameMax = 511;

// Each byte is widened before its shift, since a promoted int would carry a high first byte into
// the sign bit. Bytes 00 00 01 10 give 272.
kiv_uint32 be32(const unsigned char *p)
{
    return kiv_uint32(p[0]) << 24 | kiv_uint32(p[1]) << 16 | kiv_uint32(p[2]) << 8 | kiv_uint32(p[3]);
}

void put32(unsigned char *p, kiv_uint32 v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A chunk read from the file owns its contents; a child is a view into its
// parent's, with a cursor over its own.
struct Chunk {
    Chunk *parent = nullptr;
    std::vector<unsigned char> own;
    // Points into own after read_chunk and into the parent's bytes after read_child. A parent must
    // therefore outlive its children and keep its buffer unchanged, and a copied Chunk still
    // points at the buffer of the one it was copied from.
    const unsigned char *data = nullptr;
    kiv_uint32 length = 0;
    kiv_uint32 code = 0;
    kiv_ptr_int filepos = 0;  // after the header
    // Offset of the next child, counted from data and not from the chunk's header.
    kiv_uint32 cursor = 0;

    // Holds only once length is known to be at least 8; a smaller one would wrap to nearly 4 GB.
    // Both readers test length before they call this.
    kiv_uint32 size() const { return length - 8; }
};

// A read that reports no error but delivers fewer than n bytes becomes KIV_ERR_GENERIC, so on
// success the whole buffer is filled.
kiv_err read_exact(kiv_filehandle f, void *buf, kiv_ptr_int n)
{
    kiv_ptr_int got = n;
    kiv_err e = sysfile_read(f, &got, buf);
    if (e)
        return e;
    return got == n ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

// A chunk at the file's position with all of its contents; min is the least
// length it may have.
kiv_err read_chunk(kiv_filehandle f, Chunk *c, kiv_uint32 min)
{
    kiv_ptr_int pos = 0, eof = 0;
    kiv_err e = sysfile_getpos(f, &pos);
    if (!e)
        e = sysfile_geteof(f, &eof);
    if (e)
        return e;
    if (pos >= eof || eof - pos < 8)
        return kMalformed;
    unsigned char head[8];
    if ((e = read_exact(f, head, 8)))
        return e;
    c->code = be32(head);
    c->length = be32(head + 4);
    c->filepos = pos + 8;
    // The minimum is tested first, so with min at 8 or more the subtraction cannot go negative.
    // For a chunk at position 100 in a file of 150 bytes, filepos is 108 and 42 bytes remain, so
    // the greatest length accepted is 50.
    if (c->length < min || kiv_ptr_int(c->length) - 8 > eof - c->filepos)
        return kMalformed;
    c->own.resize(c->size());
    if (c->size() && (e = read_exact(f, c->own.data(), c->size())))
        return e;
    c->data = c->own.data();
    c->cursor = 0;
    return KIV_ERR_NONE;
}

enum class Child { Read, End, Bad };

// Steps through the parent's contents by moving its cursor. With 20 content bytes, a child of
// length 12 leaves the cursor at 12, an empty child of length 8 takes it to 20, and the next call
// returns End. One to seven bytes left over are Bad. The cursor stays put on Bad, so a caller must
// stop there instead of trying again.
Child read_child(Chunk &parent, Chunk *c)
{
    if (parent.cursor >= parent.size())
        return Child::End;
    const kiv_uint32 room = parent.size() - parent.cursor;
    if (room < 8)
        return Child::Bad;
    const unsigned char *at = parent.data + parent.cursor;
    c->parent = &parent;
    c->code = be32(at);
    c->length = be32(at + 4);
    // The lower bound also keeps the walk moving: a child of length 0 would leave the cursor where
    // it was, and the caller's loop would not end.
    if (c->length < 8 || c->length > room)
        return Child::Bad;
    c->data = at + 8;
    c->filepos = parent.filepos + parent.cursor + 8;
    c->cursor = 0;
    parent.cursor += c->length;
    return Child::Read;
}

// On a size other than 4, v is left untouched and the caller drops the field.
bool read_number(const Chunk &c, kiv_uint32 *v)
{
    if (c.size() != 4)
        return false;
    *v = be32(c.data);
    return true;
}

// The text ends at the first zero byte, which also drops the padding write_string adds; with no
// zero byte the whole contents are taken.
kiv_symbol *read_string(const Chunk &c)
{
    const void *nul = c.size() ? std::memchr(c.data, 0, c.size()) : nullptr;
    const size_t len = nul ? size_t(static_cast<const unsigned char *>(nul) - c.data) : c.size();
    return gensym(kiv::coll::clean_name(reinterpret_cast<const char *>(c.data), len).c_str());
}

void dump_entry(const kiv_xpcoll *x, const kiv_xpcentry *e)
{
    char t[5];
    fileformat_typetostring(e->type, t);
    post("%s: entry %s type %s offset %u size %u flags %u", x->name->name, e->name ? e->name->name : "",
         t, e->offset, e->size, e->flags);
}

// Strings are handled first because read_number would turn away most of them by size. A field that
// occurs twice keeps its last value, and a number of the wrong size leaves the entry's earlier
// value in place.
void read_field(kiv_xpcentry *e, const Chunk &f)
{
    kiv_uint32 n = 0;
    switch (f.code) {
    case kFnam:
        e->name = read_string(f);
        // Derived from the cleaned name, not from the raw bytes, so the two fields have to be set
        // together.
        e->lowername = kiv::coll::lower_name(e->name->name);
        return;
    case kRnam:
        e->resname = read_string(f);
        return;
    case kAuth:
        e->author = read_string(f);
        return;
    case kDcpt:
        e->decryptor = read_string(f);
        return;
    default:
        break;
    }
    if (!read_number(f, &n))
        return;
    switch (f.code) {
    // The two codes are merged on reading, so an entry read as xdll is written back by write_entry
    // as iLaF.
    case kType: e->type = n == kXdll ? kIlaf : n; break;
    case kSz32: e->size = n; break;
    case kOf32: e->offset = n; break;
    case kVers: e->version = n; break;
    case kRsrc: e->restype = n; break;
    case kRsid: e->resid = n; break;
    case kCrea: e->creator = n; break;
    case kSrvc: e->creatorversion = n; break;
    case kComp: e->compression = n; break;
    case kFlag: e->flags = n; break;
    case kMdat: e->moddate = n; break;
    case kCksm: e->checksum = n; break;
    default: break;  // unknown codes are skipped
    }
}

// ---- writing ----

kiv_err write_all(kiv_filehandle f, const void *p, kiv_ptr_int n)
{
    kiv_ptr_int put = n;
    kiv_err e = sysfile_write(f, &put, p);
    return e ? e : (put == n ? KIV_ERR_NONE : KIV_ERR_GENERIC);
}

kiv_err write_chunkheader(kiv_filehandle f, kiv_uint32 c, kiv_uint32 length)
{
    unsigned char h[8];
    put32(h, c);
    put32(h + 4, length);
    return write_all(f, h, 8);
}

kiv_err write_number(kiv_filehandle f, kiv_uint32 c, kiv_uint32 v)
{
    unsigned char b[12];
    put32(b, c);
    // 12 is the 8 header bytes plus the 4 of the value, the only size read_number accepts.
    put32(b + 4, 12);
    put32(b + 8, v);
    return write_all(f, b, 12);
}

kiv_err write_string(kiv_filehandle f, kiv_uint32 c, const char *text)
{
    const size_t len = std::strlen(text);
    // Room for the text and a terminator, rounded up to a multiple of 4: "abc" takes 4 bytes and
    // "abcd" takes 8. The zero-filled vector supplies the terminator and the padding.
    const size_t padded = (len + 1 + 3) & ~size_t(3);
    std::vector<unsigned char> b(8 + padded, 0);
    put32(b.data(), c);
    put32(b.data() + 4, kiv_uint32(b.size()));
    std::memcpy(b.data() + 8, text, len);
    return write_all(f, b.data(), kiv_ptr_int(b.size()));
}

bool has_text(const kiv_symbol *s)
{
    return s && s->name && s->name[0];
}

// A container: its header with length 0, the contents, then the length.
template <class Contents>
kiv_err write_container(kiv_filehandle f, kiv_uint32 c, Contents contents)
{
    // The length is known only after contents has run, so the header is written twice. contents
    // must leave the file position at the end of what it wrote, because that position is taken as
    // the container's end. With start 1000 and end 1060 the length is 60, header included. Calls
    // may nest, as the dire containers do inside dlst.
    kiv_ptr_int start = 0, end = 0;
    kiv_err e = sysfile_getpos(f, &start);
    if (!e)
        e = write_chunkheader(f, c, 0);
    if (!e)
        e = contents();
    if (!e)
        e = sysfile_getpos(f, &end);
    if (!e && end - start > kiv_ptr_int(UINT32_MAX))
        e = KIV_ERR_GENERIC;
    if (!e)
        e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, start);
    if (!e)
        e = write_chunkheader(f, c, kiv_uint32(end - start));
    // Returns to the end so that whatever is written next follows this container instead of
    // overwriting its contents.
    if (!e)
        e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, end);
    return e;
}

// Once a step fails, e holds the error and the later steps are skipped. Empty strings are left out
// altogether.
kiv_err write_entry(kiv_filehandle f, const kiv_xpcentry *x)
{
    kiv_err e = write_number(f, kType, x->type);
    if (!e && has_text(x->name))
        e = write_string(f, kFnam, x->name->name);
    if (!e)
        e = write_number(f, kSz32, x->size);
    if (!e)
        e = write_number(f, kOf32, x->offset);
    if (!e)
        e = write_number(f, kVers, x->version);
    // kRsrc serves twice here: as the entry type tested, and as the code of the field that holds
    // the resource's own type.
    if (!e && x->type == kRsrc) {
        e = write_number(f, kRsrc, x->restype);
        if (!e)
            e = write_number(f, kRsid, x->resid);
        if (!e && has_text(x->resname))
            e = write_string(f, kRnam, x->resname->name);
    }
    if (!e && has_text(x->author))
        e = write_string(f, kAuth, x->author->name);
    // These are written only when nonzero, so a reader has to take an absent field as zero.
    const struct {
        kiv_uint32 code, value;
    } optional[] = {{kCrea, x->creator}, {kSrvc, x->creatorversion}, {kComp, x->compression}};
    for (const auto &o : optional)
        if (!e && o.value)
            e = write_number(f, o.code, o.value);
    if (!e && has_text(x->decryptor))
        e = write_string(f, kDcpt, x->decryptor->name);
    if (!e)
        e = write_number(f, kFlag, x->flags);
    if (!e)
        e = write_number(f, kMdat, x->moddate);
    return e;
}

}  // namespace

namespace kiv::coll {

// Plain ASCII is returned after the first cut, since normalizing would not change it. Other text
// is put into NFC, and if utf8proc refuses it, as it does invalid UTF-8, the cut bytes are kept as
// they were.
std::string clean_name(const char *bytes, size_t len)
{
    std::string s(bytes, len);
    auto cut = [](std::string &t) {
        if (t.size() <= kNameMax)
            return;
        // t[n] is the first byte to be dropped. If a two-byte character occupies bytes 510 and
        // 511, t[511] is a continuation byte, so n falls to 510 and the whole character goes.
        size_t n = kNameMax;
        // back to the first byte of a character
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80)
            n--;
        t.resize(n);
    };
    cut(s);
    bool high = false;
    for (unsigned char ch : s)
        high = high || ch > 127;
    if (!high)
        return s;
    if (utf8proc_uint8_t *nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(s.c_str()))) {
        s = reinterpret_cast<const char *>(nfc);
        std::free(nfc);
        // Normalizing can make the text longer in bytes, so the limit is applied again.
        cut(s);
    }
    return s;
}

// Folds only A to Z, independent of the locale; accented letters keep their case. A null name
// gives the empty symbol.
kiv_symbol *lower_name(const char *name)
{
    std::string s = clean_name(name ? name : "", name ? std::strlen(name) : 0);
    for (char &ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return gensym(s.c_str());
}

kiv_ptr_int collective_size(kiv_xpcoll *x)
{
    kiv_ptr_int eof = -1;
    if (!x || !x->file || sysfile_geteof(x->file, &eof) != 0)
        return -1;
    return eof;
}

// Leaves the file position at 16, just after the header, so a caller that is writing elsewhere
// must seek back.
kiv_err write_header(kiv_filehandle f, uint64_t diroffset)
{
    unsigned char h[16];
    put32(h, KIV_TYPE_COLLECTIVE);
    put32(h + 4, 16);
    put32(h + 8, kiv_uint32(diroffset >> 32));
    put32(h + 12, kiv_uint32(diroffset));
    kiv_err e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0);
    return e ? e : write_all(f, h, 16);
}

kiv_err read_directory(kiv_xpcoll *x)
{
    if (!x || !x->file)
        return KIV_ERR_INVALID_PTR;
    kiv_filehandle f = x->file;
    kiv_err e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0);
    Chunk header;
    // The minimum of 16 guarantees the 8 content bytes that the directory offset is read from.
    if (!e)
        e = read_chunk(f, &header, 16);  // its code is not checked
    if (e)
        return e;
    const uint64_t diroffset = uint64_t(be32(header.data)) << 32 | be32(header.data + 4);
    const kiv_ptr_int eof = collective_size(x);
    if (eof < 0)
        return KIV_ERR_GENERIC;
    // Compared as unsigned before the cast below, so a huge offset cannot turn into a negative
    // position.
    if (diroffset >= uint64_t(eof))
        return kMalformed;
    if ((e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, kiv_ptr_int(diroffset))))
        return e;
    // Owns the directory's bytes; the chunks d and field in the loops are views into it.
    Chunk dir;
    if ((e = read_chunk(f, &dir, 8)))
        return e;
    if (dir.code != kDlst)
        return kMalformed;
    const bool dump = xpcoll_getdump() != 0;
    for (;;) {
        Chunk d;
        const Child got = read_child(dir, &d);
        if (got == Child::End)
            break;
        if (got == Child::Bad)
            return kMalformed;
        if (d.code != kDire)
            continue;
        kiv_xpcentry *entry = entry_new(x);
        if (!entry)
            return KIV_ERR_OUT_OF_MEM;
        for (;;) {
            Chunk field;
            const Child g = read_child(d, &field);
            if (g == Child::End)
                break;
            if (g == Child::Bad) {
                // The entry has not been appended yet, so it is freed here. Entries appended
                // before it stay in x even though the call fails.
                freeobject(entry);
                return kMalformed;
            }
            read_field(entry, field);
        }
        // The sum is made in 64 bits: offset 4294967000 with size 1000 would wrap to 704 in 32
        // bits and seem to fit. An entry that ends exactly at the end of the file is in bounds.
        entry->inbounds = uint64_t(entry->offset) + entry->size <= uint64_t(eof) ? 1 : 0;
        entry_append(x, entry);
        if (dump)
            dump_entry(x, entry);
    }
    return KIV_ERR_NONE;
}

// The directory is written at the current file position, so the caller must already stand just
// past the last entry's bytes.
kiv_err write_directory(kiv_xpcoll *x)
{
    if (!x || !x->file)
        return KIV_ERR_INVALID_PTR;
    kiv_filehandle f = x->file;
    kiv_ptr_int end = 0;
    kiv_err e = sysfile_getpos(f, &end);
    if (e)
        return e;
    if ((e = write_header(f, uint64_t(end))) || (e = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, end)))
        return e;
    e = write_container(f, kDlst, [&] {
        for (kiv_xpcentry *entry : entry_array(x))
            if (kiv_err w = write_container(f, kDire, [&] { return write_entry(f, entry); }))
                return w;
        // The cast gives both returns the type kiv_err, which the lambda's deduced return type
        // requires.
        return kiv_err(KIV_ERR_NONE);
    });
    if (e)
        return e;
    // the file ends with the directory (a rewrite may leave a longer tail)
    kiv_ptr_int now = 0;
    if ((e = sysfile_getpos(f, &now)))
        return e;
    kiv_ptr_int eof = 0;
    if (sysfile_geteof(f, &eof) == 0 && eof > now)
        e = sysfile_seteof(f, now);
    return e;
}

}  // namespace kiv::coll
