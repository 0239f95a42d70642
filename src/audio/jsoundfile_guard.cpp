// Checks made before the toolkit's WAV, AIFF and FLAC readers see outside
// bytes: those readers allocate a chunk's declared size before reading it,
// take any channel mask as speakers and trust each FLAC frame's layout.
#include "audio/jsoundfile_private.h"

#include <FLAC/stream_decoder.h>

namespace {

uint32_t be32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

bool read_at(juce::InputStream &in, juce::int64 pos, void *out, int n)
{
    return in.setPosition(pos) && in.read(out, n) == n;
}

// The speaker bits a WAVE channel mask may hold.
constexpr uint32_t kSpeakerBits = 0x3FFFF;

// Chunks from pos to end: each one's size within the bytes left (the sample
// data excepted, which readers cut to the file), lists walked inside.
bool riff_walk(juce::InputStream &in, juce::int64 pos, juce::int64 end, int depth)
{
    while (pos + 8 <= end) {
        unsigned char h[8];
        if (!read_at(in, pos, h, 8))
            return false;
        const uint32_t id = be32(h);
        const juce::int64 size = le32(h + 4);
        const bool data = id == 0x64617461; // "data"
        if (!data && size > end - pos - 8)
            return false;
        if (id == 0x666D7420 && size >= 16) { // "fmt "
            unsigned char f[24];
            if (!read_at(in, pos + 8, f, size >= 24 ? 24 : 16))
                return false;
            // the reader copies whole frames through a 5760-byte buffer: a
            // larger frame never advances
            if (uint32_t(f[2] | f[3] << 8) * ((uint32_t(f[14] | f[15] << 8) + 7) / 8) > 5760)
                return false;
            if (size >= 24 && (f[0] | f[1] << 8) == 0xFFFE && (le32(f + 20) & ~kSpeakerBits) != 0)
                return false;
        }
        if (id == 0x4C495354 && depth < 2 && size >= 4 && !riff_walk(in, pos + 12, pos + 8 + size, depth + 1))
            return false; // "LIST"
        if (data)
            return true;
        pos += 8 + size + (size & 1);
    }
    return true;
}

struct FlacCheck {
    juce::InputStream *in;
    juce::int64 length;
    unsigned channels = 0, bits = 0;
    bool header = false, bad = false;
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder *, FLAC__byte *buf, size_t *bytes, void *d)
{
    auto *c = static_cast<FlacCheck *>(d);
    const int n = c->in->read(buf, int(std::min<size_t>(*bytes, 1 << 16)));
    if (n <= 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    *bytes = size_t(n);
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                          const FLAC__int32 *const[], void *d)
{
    auto *c = static_cast<FlacCheck *>(d);
    if (!c->header || frame->header.channels != c->channels || frame->header.bits_per_sample != c->bits) {
        c->bad = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *m, void *d)
{
    auto *c = static_cast<FlacCheck *>(d);
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
        c->channels = m->data.stream_info.channels;
        c->bits = m->data.stream_info.bits_per_sample;
        c->header = true;
    }
}

void flac_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {}

} // namespace

bool jsoundfile_guard_wav(juce::InputStream &in)
{
    unsigned char h[12];
    const juce::int64 end = in.getTotalLength();
    if (!read_at(in, 0, h, 12))
        return true; // the reader refuses it on its own
    const uint32_t id = be32(h);
    if (id != 0x52494646 && id != 0x52463634) // "RIFF", "RF64"
        return true;
    return riff_walk(in, 12, end, 0);
}

bool jsoundfile_guard_aiff(juce::InputStream &in)
{
    unsigned char h[12];
    const juce::int64 end = in.getTotalLength();
    if (!read_at(in, 0, h, 12) || be32(h) != 0x464F524D) // "FORM"
        return true;
    juce::int64 pos = 12;
    while (pos + 8 <= end) {
        if (!read_at(in, pos, h, 8))
            return false;
        const juce::int64 size = be32(h + 4);
        if (be32(h) != 0x53534E44 && size > end - pos - 8) // all but "SSND"
            return false;
        unsigned char comm[8];
        // the reader copies whole frames through a 5760-byte buffer: a larger
        // frame never advances
        if (be32(h) == 0x434F4D4D && size >= 8 && read_at(in, pos + 8, comm, 8) &&
            uint32_t(comm[0] << 8 | comm[1]) * ((uint32_t(comm[6] << 8 | comm[7]) + 7) / 8) > 5760)
            return false;
        pos += 8 + size + (size & 1);
    }
    return true;
}

bool jsoundfile_guard_flac(juce::InputStream &in)
{
    unsigned char h[4];
    if (!read_at(in, 0, h, 4) || be32(h) != 0x664C6143) // "fLaC"
        return true;
    FlacCheck check;
    check.in = &in;
    in.setPosition(0);
    FLAC__StreamDecoder *d = FLAC__stream_decoder_new();
    if (!d)
        return false;
    bool ok = FLAC__stream_decoder_init_stream(d, flac_read, nullptr, nullptr, nullptr, nullptr, flac_write,
                                               flac_metadata, flac_error,
                                               &check) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    if (ok)
        FLAC__stream_decoder_process_until_end_of_stream(d);
    FLAC__stream_decoder_delete(d);
    in.setPosition(0);
    return ok && check.header && !check.bad;
}
