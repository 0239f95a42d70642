// The sound-file object "jsoundfile": one open file read by direct method
// calls, its header facts and AIFF instrument and markers, its frames read
// as floats and a buffer of float frames written as a new file.
#include "audio/audio_classes.h"
#include "audio/jsoundfile_private.h"
#include "audio/oslraw.h"
#include "audio/sndfile.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "files/file_replace.h"
#include "kernel/builtin.h"
#include "platform/toolkit_stream.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Stays null until class_register has accepted the class, so a failed set-up shows as null in
// jsoundfile_initclass.
kiv_class *g_class = nullptr;
std::once_flag g_once;

// The array size of 5 admits only four-character codes plus the closing zero. The casts to
// unsigned char keep a character above 127 from being sign-extended into the other bytes of the
// code.
constexpr kiv_uint32 fourcc(const char (&s)[5])
{
    return KIV_FOURCC(static_cast<unsigned char>(s[0]), static_cast<unsigned char>(s[1]),
                      static_cast<unsigned char>(s[2]), static_cast<unsigned char>(s[3]));
}
constexpr kiv_uint32 kFlac = fourcc("FLAC"), kWave = fourcc("WAVE"), kAiff = fourcc("AIFF"),
                     kData = fourcc("DATA"), kUnknown = fourcc("????");

// Methods return a pointer-sized value, so integer answers travel in the pointer itself and must
// never be dereferenced.
void *result(kiv_atom_long v) { return reinterpret_cast<void *>(intptr_t(v)); }

// The formats "open" offers, in order, the raw format last; each with the
// check its bytes pass first.
struct Offered {
    std::unique_ptr<juce::AudioFormat> format;
    // Null means that the format's own reader is the only check.
    bool (*guard)(juce::InputStream &);
};

// Builds a fresh list for each open. Both reader functions take the first entry that yields a
// reader, so the order decides which format wins when several would accept the same data.
std::vector<Offered> offered_formats()
{
    std::vector<Offered> v;
    v.push_back({std::make_unique<juce::WavAudioFormat>(), jsoundfile_guard_wav});
    v.push_back({std::make_unique<juce::AiffAudioFormat>(), jsoundfile_guard_aiff});
    v.push_back({std::make_unique<juce::FlacAudioFormat>(), jsoundfile_guard_flac});
    v.push_back({std::make_unique<juce::OggVorbisAudioFormat>(), nullptr});
    v.push_back({std::make_unique<OSLRawAudioFormat>(), nullptr});
    return v;
}

// Turns the toolkit's format name into the code that getformat reports and writer_for later reads.
// The names must match the toolkit's strings exactly; an Ogg Vorbis file has no code of its own
// here and becomes kUnknown.
kiv_uint32 code_of(const juce::String &name)
{
    if (name == "FLAC file")
        return kFlac;
    if (name == "WAV file")
        return kWave;
    if (name == "AIFF file")
        return kAiff;
    if (name == kOSLRawName)
        return kData;
    return kUnknown;
}

// The instrument values of an instrument chunk copy (native order, see
// sndfile_info_record).
void take_instrument(t_jsoundfile *x, const unsigned char *p)
{
    // Copies through memcpy because the chunk is a plain byte block, which need not be aligned for
    // 16-bit access.
    auto i16 = [p](int at) {
        int16_t v;
        std::memcpy(&v, p + at, sizeof v);
        return int(v);
    };
    x->inst[0] = i16(16); // sustain loop: mode, begin, end
    x->inst[1] = i16(18);
    x->inst[2] = i16(20);
    x->inst[3] = i16(22); // release loop
    x->inst[4] = i16(24);
    x->inst[5] = i16(26);
    // Slots 6 to 11 come from the single bytes 8 to 13, so the low note, k = 2, is byte 10 and
    // lands in slot 8. The slot order must stay in step with the getter names in
    // jsoundfile_class_make.
    for (int k = 0; k < 6; k++) // base note, detune, low and high note, low and high velocity
        x->inst[6 + k] = p[8 + k];
    x->inst[12] = i16(14); // gain
}

// Fills the instrument values and the marker chunk from an AIFF file. On failure it leaves both as
// they were; the caller still owns fh and closes it.
void read_chunks(t_jsoundfile *x, kiv_filehandle fh)
{
    sndfile_info_record rec{};
    if (sndfile_info_fromfile(fh, KIV_SNDFILE_AIFF, nullptr, KIV_SNDFILE_WANT_INST | KIV_SNDFILE_WANT_MARK, &rec) !=
        0)
        return;
    if (rec.instchunk)
        take_instrument(x, static_cast<const unsigned char *>(rec.instchunk));
    // The instrument chunk is finished with once its values are copied. The marker chunk is handed
    // to the object instead, which searches it in place and frees it in jsoundfile_close.
    sysmem_freeptr(rec.instchunk);
    x->markers = rec.markchunk;
}

// Serves as the class's free method, as the "close" method and as the first step of every open, so
// it must work on an object that holds nothing. It takes the chain lock itself; calling it with
// that lock held would spin forever.
void *jsoundfile_close(t_jsoundfile *x)
{
    jsoundfile_lockchain(x);
    x->opened = 0;
    x->playing = 0; // a closed run never runs out
    // The chain goes before the reader, and the reader before filebytes further down, because a
    // reader opened from memory reads straight out of that block.
    jsoundfile_deletechain(x);
    delete x->reader; // and its stream
    x->reader = nullptr;
    // Only a borrowed pointer: the stream went with the reader, so it is cleared and not deleted.
    x->memstream = nullptr;
    delete x->file;
    x->file = nullptr;
    sysmem_freeptr(x->markers);
    x->markers = nullptr;
    sysmem_freeptr(x->filebytes);
    x->filebytes = nullptr;
    x->filesize = 0;
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_new()
{
    auto *x = static_cast<t_jsoundfile *>(object_alloc(g_class));
    // FLAC is the format written when neither "format" nor a successful open has chosen another.
    if (x)
        x->format = kFlac;
    return x;
}

// Tries the formats whose file extensions match the name. Each try gets its own stream, so bytes
// consumed by one guard or reader can't disturb the next. If the file can't be opened at all, the
// search ends at once.
juce::AudioFormatReader *reader_by_name(t_jsoundfile *x, std::vector<Offered> &formats)
{
    for (auto &f : formats) {
        if (!f.format->canHandleFile(*x->file))
            continue;
        std::unique_ptr<juce::InputStream> in =
            kiv::platform::toolkit_file_stream(x->file->getFullPathName().toRawUTF8());
        if (!in)
            return nullptr;
        if (f.guard && !f.guard(*in))
            continue;
        in->setPosition(0); // the readers start where the stream stands
        // The false argument leaves the stream with the caller when no reader is made, so the
        // unique_ptr still deletes it. On success the reader owns the stream, hence the release.
        if (auto *r = f.format->createReaderFor(in.get(), false)) {
            in.release();
            return r;
        }
    }
    return nullptr;
}

// There is no file name to go by here, so every format is tried in order on the bytes alone.
juce::AudioFormatReader *reader_by_bytes(t_jsoundfile *x, std::vector<Offered> &formats)
{
    for (auto &f : formats) {
        // The false argument makes the stream use filebytes without copying, so that block must
        // outlive the reader.
        auto in = std::make_unique<juce::MemoryInputStream>(x->filebytes, size_t(x->filesize), false);
        if (f.guard && !f.guard(*in))
            continue;
        in->setPosition(0); // the readers start where the stream stands
        auto *stream = in.get();
        if (auto *r = f.format->createReaderFor(in.get(), false)) {
            in.release();
            // A non-null memstream also tells jsoundfile_open that the data came from memory and
            // not from a path.
            x->memstream = stream;
            return r;
        }
    }
    return nullptr;
}

// Opens a file in one of two ways. A negative path id streams it from disk and remembers its name;
// any other id loads the whole file into memory. Whatever was open before is closed first, even if
// this open then fails.
void *jsoundfile_open(t_jsoundfile *x, short path, const char *name, int channels, int blocksize)
{
    x->opened = 0;
    auto formats = offered_formats();
    jsoundfile_close(x);
    const short pathid = path;
    juce::AudioFormatReader *reader = nullptr;
    if (pathid < 0) {
        char full[KIV_PATH_MAX] = "";
        if (path_topotentialname(pathid, name ? name : "", full, 0) != 0)
            full[0] = '\0';
        // Bounds the name to 511 bytes before it is read as a string.
        full[511] = '\0';
        // juce::File expects an absolute path, so anything else becomes an empty File. The File is
        // kept even if no reader is found, which lets jsoundfile_writefloats use the name of a
        // file that doesn't exist yet.
        x->file = new juce::File(juce::File::isAbsolutePath(juce::String::fromUTF8(full))
                                     ? juce::File(juce::String::fromUTF8(full))
                                     : juce::File());
        reader = reader_by_name(x, formats);
    } else {
        kiv_filehandle fh = nullptr;
        const kiv_err err = path_opensysfile(name ? name : "", pathid, &fh, KIV_PATH_READ_PERM);
        if (err)
            return result(err);
        char *bytes = nullptr;
        kiv_ptr_int size = 0;
        const kiv_err rerr = sysfile_readtoptr(fh, &bytes);
        sysfile_geteof(fh, &size);
        sysfile_close(fh);
        if (rerr) {
            sysmem_freeptr(bytes);
            return result(-1);
        }
        // From here the object owns the bytes, and jsoundfile_close frees them even when no reader
        // accepts them.
        x->filebytes = bytes;
        x->filesize = bytes ? size : 0;
        reader = reader_by_bytes(x, formats);
    }
    if (!reader)
        return result(-1);
    // Replaces a code set earlier through "format". To write in another format than the opened
    // file's, set the code after opening.
    x->format = code_of(reader->getFormatName());
    // The raw format's length is worked out from the byte count at four bytes a frame: 4000 bytes
    // give 1000 frames.
    if (x->format == kData)
        reader->lengthInSamples =
            (x->memstream ? juce::int64(x->filesize) : x->file->getSize()) / 4;
    // the reader is complete before the audio thread can see it
    jsoundfile_lockchain(x);
    x->reader = reader;
    // A block size of 0 opens the file without a play chain, for header queries and direct reads.
    if (blocksize != 0)
        jsoundfile_buildchain(x, int(channels), int(blocksize));
    jsoundfile_unlockchain(x);
    // The instrument and marker chunks are read through a second handle, so the reader's own
    // stream position is not moved.
    if (x->format == kAiff) {
        kiv_filehandle fh = nullptr;
        if (x->memstream) {
            // the reader goes on reading these bytes: the file keeps them
            if (sysfile_openptrsize(x->filebytes, x->filesize, KIV_SYSFILE_KEEPMEMORY, &fh) == 0)
                read_chunks(x, fh);
        } else if (sysfile_openpath(x->file->getFullPathName().toRawUTF8(), KIV_READ_PERM, &fh) == 0) {
            read_chunks(x, fh);
        }
        if (fh)
            sysfile_close(fh);
    }
    // Set last, once the reader, the chain and the AIFF chunks are all in place.
    x->opened = 1;
    return result(0);
}

// ---- header facts ----

void *jsoundfile_getsr(t_jsoundfile *x) { return result(x->reader ? jsoundfile_int_sat(x->reader->sampleRate) : 0); }
// Like the other getters that ask the reader, this answers 0 when no file is open.
void *jsoundfile_getchannelcount(t_jsoundfile *x) { return result(x->reader ? int(x->reader->numChannels) : 0); }
void *jsoundfile_getlength(t_jsoundfile *x)
{
    return result(x->reader ? kiv_atom_long(kiv_int32(x->reader->lengthInSamples)) : 0);
}
void *jsoundfile_getbitspersample(t_jsoundfile *x) { return result(x->reader ? int(x->reader->bitsPerSample) : 0); }
void *jsoundfile_getisfloatdata(t_jsoundfile *x)
{
    return result(x->reader && x->reader->usesFloatingPointData ? 1 : 0);
}
void *jsoundfile_getformat(t_jsoundfile *x) { return result(kiv_atom_long(x->format)); }
// Stores the code without checking it; an unusable one shows up only when writer_for is called.
// The value survives a close.
void *jsoundfile_format(t_jsoundfile *x, kiv_uint32 code)
{
    x->format = kiv_uint32(code);
    return result(kiv_atom_long(x->format));
}
// Sets the rate for files to be written. Opening a file does not change it, so a copy at the
// source's rate needs getsr passed on to sr.
void *jsoundfile_sr(t_jsoundfile *x, double rate)
{
    x->samplerate = jsoundfile_int_sat(rate);
    return result(x->samplerate);
}

// One getter is instantiated per slot, because a method receives only the object and can't be told
// which slot to return.
template <int N> void *instrument_value(t_jsoundfile *x) { return result(x->inst[N]); }

// Walks the AIFF marker chunk for an id and returns its frame position. The answer is 0 for an
// unknown id or no markers, which is the same as for a marker at frame 0.
void *jsoundfile_searchmarkers(t_jsoundfile *x, int id)
{
    const auto *p = static_cast<const unsigned char *>(x->markers);
    if (!p)
        return result(0);
    uint32_t chunk;
    uint16_t count;
    std::memcpy(&chunk, p + 4, sizeof chunk);
    std::memcpy(&count, p + 8, sizeof count);
    // The stored size leaves out the 8 bytes of chunk id and size. Markers begin at 10, after
    // those 8 and the 2-byte count.
    const uint64_t whole = uint64_t(chunk) + 8;
    uint64_t at = 10;
    // A marker is a 2-byte id, a 4-byte position, a length byte and the name. The first test keeps
    // the length byte inside the chunk, the next one the name, so a wrong count or length ends the
    // walk.
    for (uint16_t k = 0; k < count && at + 7 <= whole; k++) {
        const uint64_t namelength = p[at + 6];
        if (at + 7 + namelength > whole)
            break;
        int16_t mid;
        uint32_t pos;
        std::memcpy(&mid, p + at, sizeof mid);
        std::memcpy(&pos, p + at + 2, sizeof pos);
        if (mid == id)
            return result(kiv_atom_long(pos));
        // Records are padded to an even size: a 4-character name takes 7 + 4 = 11 bytes and moves
        // on by 12, while a 5-character name takes 12 and needs no padding.
        at += 7 + namelength + ((7 + namelength) & 1);
    }
    return result(0);
}

// ---- frames ----

int float_bits(float f)
{
    // memcpy keeps the bit pattern without breaking the aliasing rules that a pointer cast would.
    int v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// The toolkit passes every sample as an int, which holds either float bits or a full-scale
// integer. The flag says which: without it 1073741824 becomes 0.5, with it the same bits are
// reinterpreted unchanged.
float to_float(int v, bool bits)
{
    if (bits) {
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    return float(v) * 4.656612873077392578125e-10f; // 2^-31
}

// Reads frames into dest as interleaved floats. A request for one channel of a multichannel file
// averages all its channels; any other request takes the channels in order. The return value is
// null in every case, so it says nothing about success.
void *jsoundfile_readfloats(t_jsoundfile *x, float *dest, int start, int frames, int channels)
{
    if (!x->reader || !dest || start < 0 || frames <= 0 || channels <= 0)
        return nullptr;
    const bool asbits = x->reader->usesFloatingPointData || x->forcefloat;
    const int filechannels = int(x->reader->numChannels);
    const bool mixdown = filechannels >= 2 && channels == 1;
    const int n = mixdown ? filechannels : int(channels);
    // frames past the file's end read as zeros: only those inside are read
    const int64_t inside = std::clamp<int64_t>(int64_t(x->reader->lengthInSamples) - start, 0, frames);
    const size_t width = mixdown ? 1 : size_t(n);
    // With a 1000-frame file, start 900 and frames 200, inside is 100 and the last 100 frames of
    // dest are cleared here. A start past the end gives inside 0 and a wholly silent result.
    std::fill(dest + size_t(inside) * width, dest + size_t(frames) * width, 0.0f);
    if (inside == 0)
        return nullptr;
    const size_t count = size_t(inside);
    // One block holds all the channels as separate planes: frame i of channel c is at c * count +
    // i.
    auto *block = static_cast<int *>(sysmem_newptr(kiv_atom_long(uint64_t(n) * count * sizeof(int))));
    auto *heads = static_cast<int **>(sysmem_newptr(kiv_atom_long(sizeof(int *) * (size_t(n) + 1))));
    if (!block || !heads) {
        cpost("jsoundfile fail\n");
        sysmem_freeptr(block);
        sysmem_freeptr(heads);
        return nullptr;
    }
    for (int c = 0; c < n; c++)
        heads[c] = block + size_t(c) * count;
    heads[n] = nullptr;
    // The true argument fills channels beyond the file's own with copies of its data, so a mono
    // file read as stereo sounds on both sides.
    if (!x->reader->read(heads, n, start, int(count), true)) {
        cpost("jsoundfile fail\n");
    } else if (mixdown) {
        // each plane to float bits in place first, a loop the compiler vectorizes
        if (!asbits)
            for (int c = 0; c < n; c++)
                for (size_t i = 0; i < count; i++)
                    heads[c][i] = float_bits(to_float(heads[c][i], false));
        // Gives the same average as the general loop without an inner loop: 0.5 and 0.25 become
        // 0.375.
        if (n == 2) {
            for (size_t i = 0; i < count; i++)
                dest[i] = float((double(to_float(heads[0][i], true)) + double(to_float(heads[1][i], true))) / 2);
        } else {
            for (size_t i = 0; i < count; i++) {
                double sum = 0;
                for (int c = 0; c < n; c++)
                    sum += to_float(heads[c][i], true);
                dest[i] = float(sum / n);
            }
        }
    } else {
        for (size_t i = 0; i < count; i++)
            for (int c = 0; c < n; c++)
                dest[i * size_t(n) + size_t(c)] = to_float(heads[c][i], asbits);
    }
    sysmem_freeptr(block);
    sysmem_freeptr(heads);
    return nullptr;
}

float clamped(float f)
{
    // Written as a negated comparison because every comparison with NaN is false; a plain f < -1
    // would let NaN through to the integer conversion.
    if (!(f >= -1.0f))
        return -1.0f; // NaN too
    return f > 1.0f ? 1.0f : f;
}

// The product is formed in double because float can't hold 2147483647 exactly and would round it
// up past the int range. 1.0 gives 2147483647, 0.5 gives 1073741823 and -1.0 gives -2147483647.
int to_int(float f) { return int(std::trunc(double(clamped(f)) * 2147483647.0)); }


// Chooses the writer for a format code. Codes other than FLAC, AIFF and WAVE get the raw writer,
// if the bit depth is one of the four listed. A null result leaves the stream with the caller; a
// writer takes it over.
juce::AudioFormatWriter *writer_for(kiv_uint32 code, juce::OutputStream *out, int rate, int channels, int bits,
                                    bool floatflag)
{
    std::unique_ptr<juce::AudioFormat> kind;
    if (code == kFlac)
        kind = std::make_unique<juce::FlacAudioFormat>();
    else if (code == kAiff)
        kind = std::make_unique<juce::AiffAudioFormat>();
    else if (code == kWave)
        kind = std::make_unique<juce::WavAudioFormat>();
    else if (bits == 8 || bits == 16 || bits == 24 || bits == 32)
        return new OSLRawAudioFormatWriter(out, rate, unsigned(channels), unsigned(bits), floatflag);
    else
        return nullptr;
    return kind->createWriterFor(out, rate, unsigned(channels), bits, {}, 0);
}

// Writes interleaved floats as a whole new file, first to a temporary name and then over the
// target. Format and rate come from the object, the target from the last open with a negative path
// id. A bit depth of 0 means 24.
void *jsoundfile_writefloats(t_jsoundfile *x, const float *src, int frames, int channels, int bits,
                             char floatflag)
{
    if (bits == 0)
        bits = 24;
    if (frames < 0 || channels < 0 || bits < 0 || bits > 64)
        return result(-1);
    if (kiv_uint32(uint64_t(frames) * uint64_t(channels) * 4) == 0 || !src)
        return result(-1);
    // A file opened from memory has no name to write to, and a close forgets the name.
    if (!x->file || x->file->getFullPathName().isEmpty())
        return result(-1);
    const bool floatdata = floatflag != 0;
    const std::string target = x->file->getFullPathName().toStdString();
    char temp[KIV_PATH_MAX];
    if (file_replace_tempname(target.c_str(), temp, sizeof temp) != 0) {
        error("jsoundfile_writefloats: could not create output stream. check permissions of output directory.");
        return result(-1);
    }
    const juce::File tempfile(juce::String::fromUTF8(temp));
    // The stream's buffer is sized to the data at four bytes a sample, but never above 1 MiB.
    auto stream = std::make_unique<juce::FileOutputStream>(
        tempfile, size_t(std::min<uint64_t>(uint64_t(frames) * uint64_t(channels) * 4, 1 << 20)));
    if (!stream->openedOk()) {
        error("jsoundfile_writefloats: could not create output stream. check permissions of output directory.");
        return result(-1);
    }
    // juce::FileOutputStream starts at the end of a file that already exists, so the position is
    // set back to write from the beginning.
    stream->setPosition(0);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        writer_for(x->format, stream.get(), x->samplerate, int(channels), int(bits), floatdata));
    if (!writer) {
        // The stream must be closed before its file is deleted, since some platforms refuse to
        // delete an open file.
        stream.reset();
        tempfile.deleteFile();
        error("jsoundfile_writefloats: bogus format specified");
        return result(-1);
    }
    stream.release(); // the writer owns it
    const bool raw = dynamic_cast<OSLRawAudioFormatWriter *>(writer.get()) != nullptr;
    // The toolkit's writers decide for themselves whether they take float bits or integers, so
    // they are asked. The raw writer follows the caller's flag.
    const bool asfloat = raw ? floatdata : writer->isFloatingPoint();
    const size_t nf = size_t(frames), nc = size_t(channels);
    // Cleared memory makes every entry not reached below null, and the extra entry closes the
    // list.
    auto **lists = static_cast<int **>(sysmem_newptrclear(kiv_atom_long(sizeof(int *) * (nc + 1))));
    bool ok = lists != nullptr;
    if (ok) {
        for (size_t c = 0; c < nc; c++) {
            lists[c] = static_cast<int *>(sysmem_newptr(kiv_atom_long(nf * sizeof(int))));
            if (!lists[c])
                break; // the channels from here on are written as silence
            for (size_t i = 0; i < nf; i++) {
                const float f = src[i * nc + c];
                // Unclamped floats are stored only when the caller asked for float data. A writer
                // that takes floats without that request gets them limited to -1..1, and integer
                // samples are limited inside to_int.
                if (raw)
                    lists[c][i] = floatdata ? float_bits(f) : to_int(f);
                else
                    lists[c][i] = asfloat ? float_bits(floatdata ? f : clamped(f)) : to_int(f);
            }
        }
        ok = writer->write(const_cast<const int **>(lists), int(frames));
    }
    // Must come before the commit: the writer's destructor finishes the header and flushes the
    // data that the move relies on.
    writer.reset(); // completes the file and closes the stream
    if (lists) {
        for (size_t c = 0; c < nc; c++)
            sysmem_freeptr(lists[c]);
        sysmem_freeptr(lists);
    }
    kiv_replace_stage stage = KIV_REPLACE_DONE;
    const kiv_err err = file_replace_commit(temp, target.c_str(), ok, &stage);
    // A failed sample write and a failure in the write stage share one message; errors from the
    // later stages are reported below as a problem with the output folder.
    if (!ok || stage == KIV_REPLACE_WRITE) {
        error("jsoundfile_writefloats: not enough memory for file, try running in 64-bits");
        return result(-1);
    }
    if (err) {
        error("jsoundfile_writefloats: could not create output stream. check permissions of output directory.");
        return result(-1);
    }
    return result(0);
}

void jsoundfile_class_make()
{
    kiv_class *c = class_new("jsoundfile", kmeth(jsoundfile_new), kmeth(jsoundfile_close), sizeof(t_jsoundfile),
                             nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(jsoundfile_open), "open", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_close), "close", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_readfloats), "readfloats", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_writefloats), "writefloats", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_sr), "sr", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getsr), "getsr", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_format), "format", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getformat), "getformat", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getchannelcount), "getchannelcount", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getlength), "getlength", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getbitspersample), "getbitspersample", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getisfloatdata), "getisfloatdata", KIV_A_CANT, 0);
    // Names and getters are paired by index, and the index is the slot that take_instrument fills:
    // entry 6, "getbasepitch", calls instrument_value<6>.
    static const char *const instrument[13] = {"getsustainloopmode", "getsustainloopstart", "getsustainloopend",
                                               "getreleaseloopmode", "getreleaseloopstart", "getreleaseloopend",
                                               "getbasepitch",       "getdetune",           "getlowpitch",
                                               "gethighpitch",       "getlowvelocity",      "gethighvelocity",
                                               "getgain"};
    const kiv_method getters[13] = {
        kmeth(instrument_value<0>), kmeth(instrument_value<1>),  kmeth(instrument_value<2>),
        kmeth(instrument_value<3>), kmeth(instrument_value<4>),  kmeth(instrument_value<5>),
        kmeth(instrument_value<6>), kmeth(instrument_value<7>),  kmeth(instrument_value<8>),
        kmeth(instrument_value<9>), kmeth(instrument_value<10>), kmeth(instrument_value<11>),
        kmeth(instrument_value<12>)};
    for (int k = 0; k < 13; k++)
        class_addmethod(c, getters[k], instrument[k], KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_searchmarkers), "searchmarkers", KIV_A_CANT, 0);
    jsoundfile_addplaymethods(c);
    // The attribute writes straight into the field. A nonzero value makes jsoundfile_readfloats
    // treat integer samples as float bits.
    class_addattr(c, attr_offset_new("forcefloat", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jsoundfile, forcefloat)));
    if (class_register(nullptr, c) == 0)
        g_class = c;
}

} // namespace

// Converting a double outside the int range is undefined in C++, so NaN becomes 0 and values too
// large either way stick at the limits. Others lose their fraction: 44100.7 gives 44100.
int jsoundfile_int_sat(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int(v);
}

// A spin lock that yields between tries. It is not recursive: a thread that takes it twice waits
// for itself.
void jsoundfile_lockcontrol(t_jsoundfile *x)
{
    while (x->controlbusy.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

void jsoundfile_unlockcontrol(t_jsoundfile *x) { x->controlbusy.store(false, std::memory_order_release); }

// Takes the control lock first, then the chain. Keeping this order everywhere prevents two threads
// from each holding one and waiting for the other.
void jsoundfile_lockchain(t_jsoundfile *x)
{
    jsoundfile_lockcontrol(x);
    // Announces the wait before spinning, so that jsoundfile_trylockchain steps back and a caller
    // that tries again and again can't keep this one out.
    x->chainwanted.fetch_add(1, std::memory_order_acq_rel);
    while (x->chainbusy.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    x->chainwanted.fetch_sub(1, std::memory_order_acq_rel);
}

// Never waits, which suits a thread that must not block. True means the caller holds chainbusy
// alone, without the control lock that jsoundfile_unlockchain would also release.
bool jsoundfile_trylockchain(t_jsoundfile *x)
{
    if (x->chainwanted.load(std::memory_order_acquire) > 0)
        return false;
    return !x->chainbusy.exchange(true, std::memory_order_acquire);
}

void jsoundfile_unlockchain(t_jsoundfile *x)
{
    // Released in the reverse order of locking. The release store makes the changes to the chain
    // and reader visible to whoever takes chainbusy next.
    x->chainbusy.store(false, std::memory_order_release);
    jsoundfile_unlockcontrol(x);
}

extern "C" KIV_EXPORT kiv_err jsoundfile_initclass(void)
{
    // Repeated calls are harmless: the set-up runs once, and later calls only report its outcome.
    // A registration that failed is not tried again.
    std::call_once(g_once, jsoundfile_class_make);
    return g_class ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}
