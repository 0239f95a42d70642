// Sound-file headers: any bytes read by sndfile_info as each sound type with
// the instrument and marker chunks asked for; the markers are walked by each
// copy's own count and must lie inside it, and every copy is freed.
#include "fuzz_support.h"

#include <kiv/kiv_sndfile.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>

namespace {

// Copies the four bytes in the host's byte order, without swapping; p need not be aligned.
uint32_t native32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Checks the chunk's own size against the block first, then steps through the markers by offset,
// so that each one is proved to lie inside the chunk.
void walk_markers(const void *copy)
{
    const auto *p = static_cast<const unsigned char *>(copy);
    const uint64_t block = uint64_t(sysmem_ptrsize(const_cast<void *>(copy)));
    // The size stored at byte 4 leaves out the 8 bytes before the chunk's body. The sum is 64-bit,
    // so a size near 4 GiB does not wrap.
    const uint64_t whole = uint64_t(native32(p + 4)) + 8;
    if (block < 272 || block < whole)
        kivfuzz::fail("sndfile", "a marker copy smaller than its chunk");
    uint16_t count;
    std::memcpy(&count, p + 8, sizeof count);
    uint64_t at = 10;
    for (int i = 0; i < count; i++) {
        // A marker has 7 fixed bytes, the last being its text length. The first test must come
        // first: it guards the read of p[at + 6].
        if (at + 7 > whole || at + 7 + p[at + 6] > whole)
            kivfuzz::fail("sndfile", "a marker counted lies past the chunk");
        // Rounds the marker up to an even length: with 4 text bytes 11 becomes 12, with 3 it stays
        // 10.
        at += (7 + uint64_t(p[at + 6]) + 1) & ~uint64_t(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    const short path = kivfuzz::scratch().path;
    kivfuzz::write_file("in.snd", data, size);
    static const kiv_uint32 types[] = {KIV_SNDFILE_AIFF, KIV_SNDFILE_AIFC, KIV_SNDFILE_WAVE,
                                       KIV_SNDFILE_WAV,  KIV_SNDFILE_NEXT, KIV_SNDFILE_ULAW};
    for (kiv_uint32 type : types) {
        // Cleared for each type, so a copy seen after a failure was set by that call.
        sndfile_info_record rec{};
        const uint16_t r = sndfile_info("in.snd", path, type, &rec);
        if (r != 0) {
            if (r != 65535)
                kivfuzz::fail("sndfile", "an answer neither a reading nor 65535");
            if (rec.instchunk || rec.markchunk)
                kivfuzz::fail("sndfile", "a failed read handed out a copy");
            continue;
        }
        // The zero test on framebytes precedes the division that needs it.
        if (rec.channels <= 0 || rec.bytespersample <= 0 || rec.framebytes == 0 ||
            rec.frames > uint64_t(rec.databytes) / rec.framebytes)
            kivfuzz::fail("sndfile", "a reading with no frame size");
        if (rec.instchunk && sysmem_ptrsize(rec.instchunk) < 28)
            kivfuzz::fail("sndfile", "an instrument copy under 28 bytes");
        if (rec.markchunk)
            walk_markers(rec.markchunk);
        sysmem_freeptr(rec.instchunk);
        sysmem_freeptr(rec.markchunk);
    }
    kivfuzz::remove_file("in.snd");
    return 0;
}
