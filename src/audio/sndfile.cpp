// Sound-file headers: the AIFF/AIFC, WAVE and .snd readers behind
// sndfile_info, which walk the chunks of an open file taking every size and
// count in it as untrusted, and the header writers behind sndfile_writeheader.
#include "audio/sndfile.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The result for bad arguments and for headers that cannot be read or used; sndfile_info can also
// return path errors in its place.
constexpr uint16_t kFailed = 65535;

// The array reference admits four letters and their terminator, so a literal of another length
// does not compile.
constexpr kiv_uint32 code(const char (&s)[5])
{
    return KIV_FOURCC(static_cast<unsigned char>(s[0]), static_cast<unsigned char>(s[1]),
                      static_cast<unsigned char>(s[2]), static_cast<unsigned char>(s[3]));
}

constexpr kiv_uint32 kForm = code("FORM"), kComm = code("COMM"), kInst = code("INST"), kMark = code("MARK"),
                     kSsnd = code("SSND"), kRiff = code("RIFF"), kData = code("data"), kFmt = code("fmt "),
                     kSnd = code(".snd");

// The largest chunk copied: a marker chunk of 65535 markers with names of
// 255 characters.
constexpr uint64_t kMaxChunkCopy = 10 + uint64_t(65535) * 262;

uint16_t be16(const unsigned char *p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t le16(const unsigned char *p) { return uint16_t(p[1] << 8 | p[0]); }
uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

void put_be16(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void put_be32(unsigned char *p, uint32_t v)
{
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}
void put_le16(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put_le32(unsigned char *p, uint32_t v)
{
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}
void put_code(unsigned char *p, kiv_uint32 c) { put_be32(p, c); }

// A big-endian field of a chunk copy rewritten in native order.
void native16(unsigned char *p)
{
    const uint16_t v = be16(p);
    std::memcpy(p, &v, sizeof v);
}
void native32(unsigned char *p)
{
    const uint32_t v = be32(p);
    // Copied bytewise because a marker's position field may lie at an address not aligned for 32
    // bits.
    std::memcpy(p, &v, sizeof v);
}

// The length with its pad byte: 5 becomes 6, and 6 stays. In 64 bits a chunk size of 0xFFFFFFFF
// does not wrap to 0.
uint64_t even(uint64_t n) { return n + (n & 1); }

// ---- 80-bit extended floats (big-endian) ----

double extended_read(const unsigned char *p)
{
    // A sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa with an explicit top
    // bit, scaled in two halves. For 40 0E AC 44 and six zero bytes, e is 16398 and hi is
    // 0xAC440000; hi times 2 to the power -16 gives 44100.
    const bool negative = (p[0] & 0x80) != 0;
    const int e = (p[0] & 0x7F) << 8 | p[1];
    const uint32_t hi = be32(p + 2), lo = be32(p + 6);
    double v;
    if (e == 0x7FFF)
        v = 1.0;
    else
        v = std::ldexp(double(hi), e - 16383 - 31) + std::ldexp(double(lo), e - 16383 - 63);
    return negative ? -v : v;
}

void extended_write(unsigned char *p, int64_t value)
{
    std::memset(p, 0, 10);
    if (value == 0)
        return;
    // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude does not fit
    // the signed type.
    uint64_t m = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    int e = 16383 + 63;
    // Moves the highest set bit to the top, lowering the exponent by one per shift. Zero has to
    // leave before this, or the loop would never end. 44100 shifts 48 places, so e is 16446 - 48 =
    // 16398, or 0x400E.
    while (!(m >> 63)) {
        m <<= 1;
        e--;
    }
    p[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | (e >> 8));
    p[1] = static_cast<unsigned char>(e);
    put_be32(p + 2, uint32_t(m >> 32));
    put_be32(p + 6, uint32_t(m));
}

// A rate as a whole number of frames per second: truncated, saturated to
// the 32 bits of the field, 0 for NaN and below.
kiv_uint32 whole_rate(double v)
{
    // Written as a negation because NaN fails every ordered comparison and so ends up here too.
    if (!(v > 0))
        return 0;
    // The cap comes before the cast, since converting a double outside the target's range is
    // undefined.
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return kiv_uint32(v);
}

// ---- the file's bytes ----

// The bytes of an open file by position, served from the block of the last
// read: a header usually takes one read of the file.
class Bytes {
public:
    // The handle is borrowed and must stay open while this object is used. If the end of the file
    // cannot be found the size stays 0, and reads of one or more bytes fail.
    explicit Bytes(kiv_filehandle f) : m_file(f)
    {
        kiv_ptr_int eof = 0;
        if (sysfile_geteof(f, &eof) == 0 && eof > 0)
            m_size = uint64_t(eof);
    }
    uint64_t size() const { return m_size; }
    // Compares before subtracting, since chunk sizes can carry pos past the end and the difference
    // would wrap to a huge count.
    uint64_t remaining(uint64_t pos) const { return pos < m_size ? m_size - pos : 0; }

    // n bytes at pos into out; false when fewer lie there.
    bool read(uint64_t pos, void *out, size_t n)
    {
        if (n > remaining(pos))
            return false;
        // A hit needs the whole range inside the block. The offset is held against m_length first
        // so that the last subtraction cannot wrap.
        if (pos >= m_start && pos - m_start <= m_length && n <= m_length - (pos - m_start)) {
            std::memcpy(out, m_block + (pos - m_start), n);
            return true;
        }
        // Requests larger than the block, such as a long marker chunk, go straight to the caller's
        // memory and leave the block as it was.
        if (n > sizeof m_block)
            return fetch(pos, out, n);
        const size_t want = size_t(std::min<uint64_t>(sizeof m_block, remaining(pos)));
        // Emptied before the fetch, because one that fails halfway has already overwritten part of
        // the block, and those bytes must not be served later.
        m_length = 0;
        if (!fetch(pos, m_block, want))
            return false;
        m_start = pos;
        m_length = want;
        std::memcpy(out, m_block, n);
        return true;
    }

private:
    bool fetch(uint64_t pos, void *out, size_t n)
    {
        if (sysfile_setpos(m_file, KIV_SYSFILE_FROMSTART, kiv_ptr_int(pos)) != 0)
            return false;
        auto *p = static_cast<unsigned char *>(out);
        // A single call may deliver fewer bytes than asked, so this repeats until n have arrived;
        // an error or an empty read fails the whole request.
        while (n > 0) {
            kiv_ptr_int count = kiv_ptr_int(n);
            if (sysfile_read(m_file, &count, p) != 0 || count <= 0)
                return false;
            p += count;
            n -= size_t(count);
        }
        return true;
    }

    kiv_filehandle m_file;
    uint64_t m_size = 0;
    uint64_t m_start = 0;
    size_t m_length = 0;
    unsigned char m_block[4096];
};

// One read of a header: the record and the chunk copies made so far.
struct Reading {
    sndfile_info_record *info;
    bool want_inst, want_mark;
    // Both copies belong to this object until sndfile_info_fromfile swaps them into the record, so
    // every failing return releases them.
    void *inst = nullptr;
    void *mark = nullptr;

    ~Reading()
    {
        sysmem_freeptr(inst);
        sysmem_freeptr(mark);
    }
};

// ---- AIFF and AIFC ----

// A code with its letters in lower case.
kiv_uint32 lowered(kiv_uint32 c)
{
    kiv_uint32 out = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out |= kiv_uint32(std::tolower(int((c >> shift) & 0xFF))) << shift;
    return out;
}

// A compression field matches a code in upper or in lower case.
bool is_code(kiv_uint32 field, kiv_uint32 upper) { return field == upper || field == lowered(upper); }

// Runs after the byte count has been taken from the sample size, because the table's codes and
// SOWT replace it with a width of their own. A code not handled here returns false, which fails
// the whole header.
bool aiff_compression(kiv_uint32 field, sndfile_info_record *x)
{
    static const struct {
        kiv_uint32 field, compression;
        int bytes;
    } rows[] = {
        {code("IN24"), KIV_SNDCOMP_NONE, 3},    {code("IN32"), KIV_SNDCOMP_NONE, 4},
        {code("FL32"), KIV_SNDCOMP_FLOAT32, 4}, {code("FL64"), KIV_SNDCOMP_FLOAT64, 8},
        {code("ULAW"), KIV_SNDCOMP_ULAW, 1},    {code("ALAW"), KIV_SNDCOMP_ALAW, 1},
    };
    for (const auto &r : rows) {
        if (is_code(field, r.field)) {
            x->compression = r.compression;
            x->bytespersample = r.bytes;
            return true;
        }
    }
    if (is_code(field, code("SOWT"))) { // little-endian 16-bit
        x->compression = KIV_SNDCOMP_NONE;
        x->bytespersample = 2;
        // Overrides the big-endian order that aiff_parse sets before its walk.
        x->bigendian = 0;
        return true;
    }
    if (is_code(field, code("NONE"))) {
        x->compression = KIV_SNDCOMP_NONE;
        if (x->bytespersample != 1 && x->bytespersample != 2)
            x->bytespersample = 2;
        return true;
    }
    return false;
}

// The common chunk at pos: read into a zeroed record, so that a short chunk
// reads zeros past its end. A chunk too short to hold the rate fails.
bool aiff_comm(Bytes &in, uint64_t pos, uint64_t size, sndfile_info_record *x)
{
    // The 18 bytes are channels 2, frames 4, sample size 2 and rate 10. The frame count is not
    // read; frames are worked out later from the size of the sample data.
    if (size < 18)
        return false;
    unsigned char c[32] = {};
    if (!in.read(pos, c, size_t(std::min<uint64_t>(size + 8, sizeof c))))
        return false;
    const unsigned char *d = c + 8;
    // Taken as signed, so 0x8000 and above turn negative and are refused by sndfile_info_fromfile.
    x->channels = int16_t(be16(d));
    x->bytespersample = int16_t(be16(d + 6)) >> 3;
    x->samplerate = whole_rate(extended_read(d + 8));
    x->compression = KIV_SNDCOMP_NONE;
    // A body of exactly 18 bytes has no compression field and stays uncompressed; a longer one has
    // the field at offset 18.
    return size <= 18 || aiff_compression(be32(d + 18), x);
}

// A copy of the whole chunk at pos in a cleared block of at least `least`
// bytes, its size field in native order; null when the chunk runs past the
// end of the file.
unsigned char *chunk_copy(Bytes &in, uint64_t pos, uint64_t size, uint64_t least)
{
    // The size is held against the bytes left in the file and the cap before allocating, so a
    // false size cannot demand a huge block.
    if (size > in.remaining(pos + 8) || size + 8 > kMaxChunkCopy)
        return nullptr;
    const uint64_t whole = size + 8;
    // The minimum lets callers convert fields at fixed offsets even when the chunk is shorter;
    // those fields then hold zeros.
    auto *p = static_cast<unsigned char *>(sysmem_newptrclear(kiv_atom_long(std::max(whole, least))));
    if (!p)
        return nullptr;
    if (!in.read(pos, p, size_t(whole))) {
        sysmem_freeptr(p);
        return nullptr;
    }
    native32(p + 4);
    return p;
}

bool aiff_inst(Bytes &in, uint64_t pos, uint64_t size, Reading &r)
{
    unsigned char *p = chunk_copy(in, pos, size, 28);
    if (!p)
        return false;
    // The last field ends at byte 28, the minimum asked of chunk_copy, so these conversions stay
    // inside the block for a chunk of any size.
    for (int at = 14; at <= 26; at += 2) // gain, then both loops
        native16(p + at);
    // A later chunk of the same kind replaces the earlier copy.
    sysmem_freeptr(r.inst);
    r.inst = p;
    return true;
}

// Markers are walked only inside the chunk; the copy's count becomes the
// number walked, so a caller walking it stays inside too.
bool aiff_mark(Bytes &in, uint64_t pos, uint64_t size, Reading &r)
{
    unsigned char *p = chunk_copy(in, pos, size, 272);
    if (!p)
        return false;
    const uint64_t whole = size + 8;
    const uint16_t count = be16(p + 8);
    // Markers follow the 8-byte chunk head and the 2-byte count. Each has an id of 2 bytes, a
    // position of 4, a length byte and the name, so 7 bytes must be present before the length can
    // be read.
    uint64_t at = 10;
    uint16_t walked = 0;
    while (walked < count && at + 7 <= whole) {
        const uint64_t namelength = p[at + 6];
        if (at + 7 + namelength > whole)
            break;
        native16(p + at);
        native32(p + at + 2);
        walked++;
        // Each marker is padded to an even length: a 4-letter name makes 11 bytes, so the next
        // marker starts 12 further on.
        at += even(7 + namelength);
    }
    std::memcpy(p + 8, &walked, sizeof walked);
    sysmem_freeptr(r.mark);
    r.mark = p;
    return true;
}

// Chunks may come in any order, as each one only fills its own fields. Reaching the end counts as
// success even if no common chunk was met; channels is then still 0, and sndfile_info_fromfile
// refuses the file.
uint16_t aiff_parse(Bytes &in, Reading &r)
{
    sndfile_info_record *x = r.info;
    x->bigendian = 1;
    uint64_t pos = 0;
    while (pos < in.size()) {
        unsigned char head[12];
        if (!in.read(pos, head, 8))
            break; // no room for another chunk
        const kiv_uint32 id = be32(head);
        const uint64_t size = be32(head + 4);
        if (id == kForm) {
            if (!in.read(pos + 8, head + 8, 4))
                return kFailed;
            const kiv_uint32 form = be32(head + 8);
            if (form != KIV_SNDFILE_AIFF && form != KIV_SNDFILE_AIFC)
                return kFailed;
            // Steps over the form's 12-byte head alone, so the same loop meets the chunks nested
            // inside it. The form's own size is not used.
            pos += 12; // into the form
        } else if (id == kComm) {
            if (!aiff_comm(in, pos, size, x))
                return kFailed;
            pos += 8 + size;
        } else if ((id == kInst && r.want_inst) || (id == kMark && r.want_mark)) {
            if (!(id == kInst ? aiff_inst(in, pos, size, r) : aiff_mark(in, pos, size, r)))
                return kFailed;
            pos += 8 + size;
        } else if (id == kInst || id == kMark) {
            pos += 8 + size;
        } else if (id == kSsnd) {
            // the offset and block-size fields are not used
            x->databytes = size >= 8 ? int64_t(size - 8) : 0;
            // Samples start after the 8-byte chunk head and the two 4-byte fields, so a chunk size
            // of 108 means 100 bytes of samples.
            x->dataoffset = pos + 16;
            // Those two fields are stepped over even when the declared size is below 8.
            pos += 8 + std::max<uint64_t>(8, even(size));
        } else {
            pos += 8 + even(size);
        }
    }
    return 0;
}

// ---- WAVE ----

bool guid_code(const unsigned char *g, bool reversed, kiv_uint32 *out)
{
    static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (std::memcmp(g + 8, tail, sizeof tail) != 0)
        return false;
    // The first 4 bytes are the format tag, provided the remaining 12 match fixed values. Byte
    // order affects only the three leading fields; the tail is compared as plain bytes. On a
    // mismatch out is left alone.
    const uint32_t first = reversed ? be32(g) : le32(g);
    const uint16_t second = reversed ? be16(g + 4) : le16(g + 4);
    const uint16_t third = reversed ? be16(g + 6) : le16(g + 6);
    if (second != 0x0000 || third != 0x0010)
        return false;
    *out = first;
    return true;
}

kiv_uint32 wave_compression(kiv_uint32 tag, int64_t bytes)
{
    // The tag alone does not settle the sample type: under tag 1, one-byte samples are unsigned
    // and wider ones signed, and tag 3 is 64-bit float only at 8 bytes.
    switch (tag) {
    case 1:
        return bytes == 1 ? KIV_SNDCOMP_UNSIGNED : KIV_SNDCOMP_NONE;
    case 3:
        return bytes == 8 ? KIV_SNDCOMP_FLOAT64 : KIV_SNDCOMP_FLOAT32;
    case 6:
        return KIV_SNDCOMP_ALAW;
    case 7:
        return KIV_SNDCOMP_ULAW;
    default:
        return KIV_SNDCOMP_UNKNOWN;
    }
}

// The fields of a format chunk's body (zeroed past the chunk).
void wave_format(const unsigned char *d, sndfile_info_record *x)
{
    const uint16_t tag = le16(d);
    x->channels = le16(d + 2);
    x->samplerate = le32(d + 4);
    x->bytespersample = le16(d + 14) / 8;
    switch (tag) {
    case 1:
    case 3:
    case 6:
    case 7:
        x->compression = wave_compression(tag, x->bytespersample);
        break;
    case 0xFFFE: {
        kiv_uint32 sub = 0;
        // The GUID is tried in little-endian order, then in big-endian. If the chunk was too short
        // to hold it, zeros stand here and both attempts fail; the compression is then unknown,
        // but the header is still accepted.
        if (guid_code(d + 24, false, &sub) || guid_code(d + 24, true, &sub))
            x->compression = wave_compression(sub, x->bytespersample);
        else
            x->compression = KIV_SNDCOMP_UNKNOWN;
        break;
    }
    default:
        error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
        x->compression = KIV_SNDCOMP_UNKNOWN;
        break;
    }
}

uint16_t wave_parse(Bytes &in, sndfile_info_record *x)
{
    x->bigendian = 0;
    uint64_t pos = 0;
    while (pos < in.size()) {
        unsigned char head[12];
        if (!in.read(pos, head, 8))
            break;
        // Codes are compared high byte first, although the numbers next to them are little-endian.
        const kiv_uint32 id = be32(head);
        const uint64_t size = le32(head + 4);
        if (id == kRiff) {
            if (!in.read(pos + 8, head + 8, 4) || be32(head + 8) != KIV_SNDFILE_WAVE)
                return kFailed;
            pos += 12;
        } else if (id == kData) {
            x->databytes = int64_t(size);
            // The walk continues after the samples, so a format chunk placed behind them is still
            // found.
            x->dataoffset = pos + 8;
            pos += 8 + even(size);
        } else if (id == kFmt) {
            // Bounds the read below: 8 bytes of head and at most 40 of body fill the 48 of f.
            if (size > 40)
                return kFailed;
            unsigned char f[48] = {};
            if (!in.read(pos, f, size_t(size + 8)))
                return kFailed;
            wave_format(f + 8, x);
            pos += 8 + size;
        } else {
            pos += 8 + even(size);
        }
    }
    return 0;
}

// ---- .snd ----

uint16_t snd_parse(Bytes &in, sndfile_info_record *x)
{
    unsigned char h[24];
    if (!in.read(0, h, sizeof h) || be32(h) != kSnd)
        return kFailed;
    const uint32_t offset = be32(h + 4), size = be32(h + 8), encoding = be32(h + 12);
    x->dataoffset = offset;
    // For an offset beyond the end, remaining gives 0 rather than a wrapped count.
    if (size == 0xFFFFFFFFu) // to the end of the file
        x->databytes = int64_t(in.remaining(offset));
    else
        x->databytes = size;
    x->samplerate = be32(h + 16);
    // Counts from 0x80000000 up turn negative here and are refused by the caller's check.
    x->channels = kiv_int32(be32(h + 20));
    x->bigendian = 1;
    static const struct {
        kiv_uint32 compression;
        int bytes;
    } encodings[8] = {{0, 0},
                      {KIV_SNDCOMP_ULAW, 1},
                      {KIV_SNDCOMP_NONE, 1},
                      {KIV_SNDCOMP_NONE, 2},
                      {KIV_SNDCOMP_NONE, 3},
                      {KIV_SNDCOMP_NONE, 4},
                      {KIV_SNDCOMP_FLOAT32, 4},
                      {KIV_SNDCOMP_FLOAT64, 8}};
    // The encoding indexes the table, so 3 means 2-byte linear samples. Any other value leaves
    // bytespersample at 0, and sndfile_info_fromfile then refuses the header.
    if (encoding >= 1 && encoding <= 7) {
        x->compression = encodings[encoding].compression;
        x->bytespersample = encodings[encoding].bytes;
    }
    return 0;
}

// ---- types ----

enum class Family { none, aiff, wave, snd };

Family family_of(kiv_uint32 type)
{
    switch (type) {
    case KIV_SNDFILE_AIFF:
    case KIV_SNDFILE_AIFC:
        return Family::aiff;
    case KIV_SNDFILE_WAVE:
    case KIV_SNDFILE_WAV:
        return Family::wave;
    case KIV_SNDFILE_NEXT:
    case KIV_SNDFILE_ULAW:
        return Family::snd;
    default:
        return Family::none;
    }
}

// The type of a file name's suffix, lower-cased, in the file-format table.
kiv_uint32 suffix_type(const char *name)
{
    // Only the last path component is looked at, so a dot in a folder's name cannot pass for the
    // suffix.
    const char *last = path_lastcomponent(name);
    char lowered[KIV_FILENAME_MAX];
    size_t n = 0;
    for (const char *c = last ? last : name; *c; c++) {
        // Keeps room for the terminator; a name too long for the buffer gives type 0.
        if (n + 1 >= sizeof lowered)
            return 0;
        lowered[n++] = char(std::tolower(static_cast<unsigned char>(*c)));
    }
    lowered[n] = '\0';
    return fileformat_suffixtotype(lowered);
}

// ---- writers ----

kiv_uint32 aifc_spelling(kiv_uint32 compression)
{
    // A compression without a case here goes into the file unchanged as its own code.
    switch (compression) {
    case KIV_SNDCOMP_ALAW:
        return code("alaw");
    case KIV_SNDCOMP_FLOAT32:
        return code("fl32");
    case KIV_SNDCOMP_FLOAT64:
        return code("fl64");
    case KIV_SNDCOMP_ULAW:
        return code("ulaw");
    default:
        return compression;
    }
}

size_t aiff_header(unsigned char *h, kiv_int32 databytes, kiv_int32 channels, kiv_int32 bytes, kiv_int32 rate,
                   kiv_uint32 compression)
{
    const bool aifc = compression != KIV_SNDCOMP_NONE;
    const kiv_int32 frames = databytes / (channels * bytes); // the product is checked to fit
    put_code(h, kForm);
    // Counts everything after the first 8 bytes. Plain AIFF has 4 for the form type, 26 for COMM
    // and 16 ahead of the samples, 46 in all; AIFC adds 12 for FVER and 6 for the compression code
    // and empty name, making 64.
    put_be32(h + 4, uint32_t(databytes) + (aifc ? 64 : 46));
    put_code(h + 8, aifc ? KIV_SNDFILE_AIFC : KIV_SNDFILE_AIFF);
    unsigned char *c = h + 12;
    if (aifc) {
        put_code(h + 12, code("FVER"));
        put_be32(h + 16, 4);
        put_be32(h + 20, 0xA2805140u);
        c = h + 24;
    }
    put_code(c, kComm);
    put_be32(c + 4, aifc ? 24 : 18);
    put_be16(c + 8, uint32_t(channels));
    put_be32(c + 10, uint32_t(frames));
    // Compressed headers state 16 bits whatever the width; for the codes aiff_compression knows,
    // the width comes from the code on reading.
    put_be16(c + 14, aifc ? 16 : uint32_t(bytes) * 8);
    extended_write(c + 16, rate);
    unsigned char *s = c + 26;
    if (aifc) {
        put_code(c + 26, aifc_spelling(compression));
        c[30] = 0; // an empty name and its pad byte
        c[31] = 0;
        s = c + 32;
    }
    put_code(s, kSsnd);
    // The chunk also holds the two 4-byte fields ahead of the samples; aiff_parse takes the same 8
    // off again.
    put_be32(s + 4, uint32_t(databytes) + 8);
    put_be32(s + 8, 0);
    put_be32(s + 12, 0);
    return size_t(s + 16 - h);
}

size_t wave_header(unsigned char *h, kiv_int32 databytes, kiv_int32 channels, kiv_int32 bytes, kiv_int32 rate,
                   kiv_uint32 compression)
{
    kiv_uint32 tag = 1;
    if (compression == KIV_SNDCOMP_ALAW)
        tag = 6;
    else if (compression == KIV_SNDCOMP_FLOAT32 || compression == KIV_SNDCOMP_FLOAT64)
        tag = 3;
    else if (compression == KIV_SNDCOMP_ULAW)
        tag = 7;
    // Above two channels the longer layout is used, which adds a speaker mask and moves the real
    // tag into the GUID that guid_code reads.
    const bool extensible = channels > 2;
    const uint32_t fmtsize = extensible ? 40 : 18;
    put_code(h, kRiff);
    // Again all but the first 8 bytes: 4 for the type, 8 plus 18 for the format chunk and 8 for
    // the data head give 38; a 40-byte format body gives 60.
    put_le32(h + 4, uint32_t(databytes) + (extensible ? 60 : 38));
    put_code(h + 8, KIV_SNDFILE_WAVE);
    put_code(h + 12, kFmt);
    put_le32(h + 16, fmtsize);
    unsigned char *d = h + 20;
    put_le16(d, extensible ? 0xFFFE : tag);
    put_le16(d + 2, uint32_t(channels));
    put_le32(d + 4, uint32_t(rate));
    put_le32(d + 8, uint32_t(int64_t(channels) * bytes * rate)); // checked to fit
    put_le16(d + 12, uint32_t(bytes * channels));
    put_le16(d + 14, uint32_t(bytes) * 8);
    if (extensible) {
        static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // The length of what follows: 2 bytes of valid bits, 4 of mask and 16 of GUID.
        put_le16(d + 16, 22);
        put_le16(d + 18, uint32_t(bytes) * 8);
        // One bit per channel from the lowest up, so 6 channels give 0x3F. The modulo keeps the
        // shift below 32, where it would become undefined.
        put_le32(d + 20, (uint32_t(1) << (channels % 32)) - 1);
        put_le32(d + 24, tag);
        put_le16(d + 28, 0x0000);
        put_le16(d + 30, 0x0010);
        std::memcpy(d + 32, tail, sizeof tail);
    } else {
        put_le16(d + 16, 0);
    }
    unsigned char *s = d + fmtsize;
    put_code(s, kData);
    put_le32(s + 4, uint32_t(databytes));
    return size_t(s + 8 - h);
}

size_t snd_header(unsigned char *h, kiv_int32 databytes, kiv_int32 channels, kiv_int32 bytes, kiv_int32 rate,
                  kiv_uint32 compression)
{
    // The counterpart of the table in snd_parse: linear samples of 1 to 4 bytes take their byte
    // count plus 1, so 2 bytes give encoding 3.
    uint32_t encoding;
    if (compression == KIV_SNDCOMP_FLOAT32)
        encoding = 6;
    else if (compression == KIV_SNDCOMP_FLOAT64)
        encoding = 7;
    else if (compression == KIV_SNDCOMP_ULAW)
        encoding = 1;
    else
        encoding = bytes >= 1 && bytes <= 4 ? uint32_t(bytes) + 1 : 3;
    put_code(h, kSnd);
    put_be32(h + 4, 24);
    put_be32(h + 8, uint32_t(databytes));
    put_be32(h + 12, encoding);
    put_be32(h + 16, uint32_t(rate));
    put_be32(h + 20, uint32_t(channels));
    return 24;
}

} // namespace

extern "C" {

KIV_EXPORT void sndfile_fileformats_init(void)
{
    // Registration happens once per process, however many threads arrive here. sndfile_info calls
    // this first because its suffix lookup relies on these entries.
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_symbol *kind = gensym("audiofile");
        static const struct {
            const char *suffix;
            kiv_uint32 type;
        } formats[] = {{".aif", KIV_SNDFILE_AIFF},  {".aiff", KIV_SNDFILE_AIFF}, {".aifc", KIV_SNDFILE_AIFC},
                       {".wav", KIV_SNDFILE_WAVE},  {".snd", KIV_SNDFILE_NEXT},  {".au", KIV_SNDFILE_NEXT}};
        for (const auto &f : formats)
            fileformat_define(f.suffix, f.type, 0, kind, nullptr);
        for (kiv_uint32 type : {KIV_SNDFILE_AIFF, KIV_SNDFILE_AIFC, KIV_SNDFILE_WAVE, KIV_SNDFILE_NEXT})
            filekind_define(kind, type);
    });
}

KIV_EXPORT uint16_t sndfile_info_fromfile(kiv_filehandle f, kiv_uint32 type, const char *name, kiv_int32 flags,
                                          sndfile_info_record *info)
{
    const Family family = family_of(type);
    if (!f || !info || family == Family::none)
        return kFailed;
    // The parsers fill in only what they find, so the fields start cleared and the checks after
    // parsing can take a 0 as missing.
    info->filetype = type;
    info->samplerate = 0;
    info->databytes = 0;
    info->bytespersample = 0;
    info->compression = KIV_SNDCOMP_NONE;
    info->channels = 0;
    info->frames = 0;
    info->framebytes = 0;
    info->dataoffset = 0;
    Bytes in(f);
    // Chunk copies are made for the AIFF family only; for the other families the record's two
    // chunk pointers are left as the caller had them.
    Reading r{info, family == Family::aiff && (flags & KIV_SNDFILE_WANT_INST) != 0,
              family == Family::aiff && (flags & KIV_SNDFILE_WANT_MARK) != 0};
    // Cleared before parsing, so a failed read leaves no stale pointer and the swap at the end
    // hands back null instead of the caller's old value.
    if (r.want_inst)
        info->instchunk = nullptr;
    if (r.want_mark)
        info->markchunk = nullptr;
    uint16_t err = kFailed;
    switch (family) {
    case Family::aiff:
        err = aiff_parse(in, r);
        break;
    case Family::wave:
        err = wave_parse(in, info);
        break;
    case Family::snd:
        err = snd_parse(in, info);
        break;
    case Family::none:
        break;
    }
    if (err != 0)
        return err;
    // Keeps the frame size above 0 for the division below, and catches headers whose format was
    // never found.
    if (info->bytespersample <= 0 || info->channels <= 0)
        return kFailed;
    info->framebytes = uint64_t(info->channels) * uint64_t(info->bytespersample);
    // An incomplete last frame is dropped: 1003 bytes at 4 per frame give 250 frames.
    info->frames = uint64_t(info->databytes) / info->framebytes;
    const size_t n = name ? strnlen(name, sizeof info->name - 1) : 0;
    std::memcpy(info->name, name ? name : "", n);
    info->name[n] = '\0';
    // Ownership passes to the record here; without the swap the copies would be released as this
    // function returns. From now on the caller has to release them.
    if (r.want_inst)
        std::swap(info->instchunk, r.inst);
    if (r.want_mark)
        std::swap(info->markchunk, r.mark);
    return 0;
}

KIV_EXPORT uint16_t sndfile_info(const char *filename, short path, kiv_uint32 type, sndfile_info_record *info)
{
    if (!filename || !info)
        return kFailed;
    sndfile_fileformats_init();
    // Type 0 asks for detection: from the file name's suffix when path is below 1, otherwise from
    // path_getfiletype.
    if (type == 0) {
        if (path < 1) {
            type = suffix_type(filename);
        } else {
            const kiv_err err = path_getfiletype(filename, path, &type);
            if (err != 0)
                return uint16_t(err);
        }
    }
    if (family_of(type) == Family::none)
        return kFailed;
    kiv_filehandle f = nullptr;
    const kiv_err err = path_opensysfile(filename, path, &f, KIV_PATH_READ_PERM);
    if (err != 0 || !f)
        return err != 0 ? uint16_t(err) : kFailed;
    const uint16_t result =
        sndfile_info_fromfile(f, type, filename, KIV_SNDFILE_WANT_INST | KIV_SNDFILE_WANT_MARK, info);
    // The handle is closed whether parsing worked or not; the record holds copies and does not
    // need it.
    sysfile_close(f);
    return result;
}

// Writes at the handle's current position without seeking, so the caller has to place it first.
KIV_EXPORT kiv_err sndfile_writeheader(kiv_filehandle f, kiv_uint32 type, kiv_int32 databytes, kiv_int32 channels,
                                       kiv_int32 bytespersample, kiv_int32 samplerate, kiv_uint32 compression)
{
    if (!f || (type != KIV_SNDFILE_AIFF && type != KIV_SNDFILE_WAVE && type != KIV_SNDFILE_ULAW))
        return KIV_ERR_GENERIC;
    // the frame size divides, and it and the bytes per second fill 32-bit fields
    if (channels < 1 || bytespersample < 1)
        return KIV_ERR_GENERIC;
    const int64_t frame = int64_t(channels) * bytespersample;
    const int64_t persecond = frame * samplerate;
    // The bound on frame lets the header writers multiply channels by bytes in 32 bits. Since
    // persecond must be positive, a rate of 0 or below is refused as well.
    if (frame > 0x7FFFFFFF || persecond <= 0 || persecond > 0xFFFFFFFFll)
        return KIV_ERR_GENERIC;
    // Sized for the longest header, AIFC: 12 for the form, 12 for FVER, 32 for COMM and 16 ahead
    // of the samples. Extensible WAVE takes 68. A field added to either layout must be counted
    // here too.
    unsigned char h[72];
    size_t n;
    if (type == KIV_SNDFILE_AIFF)
        n = aiff_header(h, databytes, channels, bytespersample, samplerate, compression);
    else if (type == KIV_SNDFILE_WAVE)
        n = wave_header(h, databytes, channels, bytespersample, samplerate, compression);
    else
        n = snd_header(h, databytes, channels, bytespersample, samplerate, compression);
    kiv_ptr_int count = kiv_ptr_int(n);
    sysfile_write(f, &count, h); // write failures are not reported
    return KIV_ERR_NONE;
}

} // extern "C"
