// The buffered byte file.
//
// Reading: pos..readend are the bytes not yet read, in buf (file mode) or in
// the handle's data (memory mode). Writing: buf..pos are the bytes waiting to
// be written; a memory-mode toolfile keeps its written bytes apart (wpos) and
// appends them to the handle's end.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_toolfile.h>

#include "files/path_files_min.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Moves bytes between callers and either a file or a memory handle through one small buffer.
// Readers call fill and writers call room_for_byte before touching the pointers, and these refill
// or flush only when the buffer is used up. A file-mode object either reads or writes, fixed at
// creation, as both directions share buf and pos. toolfile_loadrest turns a file-mode object into
// a memory-mode one for good. A failed write is kept in error, which toolfile_flushclose reads
// before it frees the object.
constexpr int kBufSize = 512;

} // namespace

struct kiv_toolfile {
    kiv_object ob;
    kiv_filehandle file;
    // Stays set once the end is met, until a rewind or toolfile_loadrest clears it.
    int16_t atend;
    int16_t writing;
    int16_t path;
    char *pos;
    char *readend;
    char *bufend;
    char buf[kBufSize];
    // Set by a failed flush; a rewind does not clear it, but toolfile_loadrest does.
    int16_t error;
    // Stops further refills after a failed read, once the bytes that arrived are used.
    int16_t readfailed;
    kiv_handle handle;
    // The handle's flags before this object locked it.
    kiv_atom_long savedlock;
    int16_t fromhandle;
    int16_t ownshandle; // the handle of toolfile_loadrest, freed with the toolfile
    char *wpos; // memory mode: next free byte of buf for written bytes
};

namespace {

kiv_class *g_class = nullptr;
std::once_flag g_class_once;

void toolfile_free(kiv_toolfile *t);

kiv_class *toolfile_class()
{
    // Threads that race to make the first toolfile share one class. A failed creation is not tried
    // again.
    std::call_once(g_class_once, [] {
        g_class = class_new("toolfile", nullptr, reinterpret_cast<kiv_method>(toolfile_free),
                            sizeof(kiv_toolfile), nullptr, 0);
    });
    return g_class;
}

kiv_toolfile *make()
{
    auto *t = static_cast<kiv_toolfile *>(object_alloc(toolfile_class()));
    if (!t)
        return nullptr;
    // Equal pointers mean an empty buffer, so the first read goes to fill.
    t->pos = t->readend = t->buf;
    t->bufend = t->buf + kBufSize;
    t->wpos = t->buf;
    return t;
}

// Appends n bytes to the memory handle: 0, or -1 when it cannot grow.
int handle_append(kiv_toolfile *t, const char *p, kiv_atom_long n)
{
    if (n <= 0)
        return 0;
    // reading positions point into the data, which may move
    const ptrdiff_t rp = t->pos - t->handle->data, re = t->readend - t->handle->data;
    if (sysmem_ptrandhand(p, t->handle, n) != 0)
        return -1;
    // Both positions are rebuilt from their offsets. readend keeps its old offset, so appended
    // bytes do not join the readable range.
    t->pos = t->handle->data + rp;
    t->readend = t->handle->data + re;
    return 0;
}

// Writes the buffered bytes: 0, or -1 (the error is then -1 and the bytes stay).
int flush(kiv_toolfile *t)
{
    if (t->fromhandle) {
        if (t->wpos > t->buf) {
            if (handle_append(t, t->buf, t->wpos - t->buf) != 0) {
                t->error = -1;
                return -1;
            }
            t->wpos = t->buf;
        }
        return 0;
    }
    // While reading, the bytes before pos are ones already consumed and must not be written back.
    if (!t->writing || !t->file || t->pos <= t->buf)
        return 0;
    kiv_ptr_int n = t->pos - t->buf;
    const kiv_ptr_int want = n;
    // A short write counts as a failure even when the call itself reports success.
    if (sysfile_write(t->file, &n, t->buf) != 0 || n != want) {
        t->error = -1;
        return -1;
    }
    t->pos = t->buf;
    return 0;
}

// Makes room for one written byte: true when there is room.
bool room_for_byte(kiv_toolfile *t)
{
    if (t->fromhandle) {
        // Flushes only when full: the 513th byte put into an empty buffer causes the first write.
        if (t->wpos >= t->bufend && flush(t) != 0)
            return false;
        return true;
    }
    if (!t->writing || !t->file)
        return false; // a file opened for reading takes no bytes
    if (t->pos >= t->bufend && flush(t) != 0)
        return false;
    return true;
}

// Refills the read buffer: true when a byte is available.
bool fill(kiv_toolfile *t)
{
    if (t->pos < t->readend)
        return true;
    if (t->atend)
        return false;
    // Memory mode has nothing to refill from, since all its data was in pos..readend from the
    // start.
    if (t->fromhandle || t->readfailed || !t->file || t->writing) {
        t->atend = 1;
        return false;
    }
    kiv_ptr_int n = kBufSize;
    if (sysfile_read(t->file, &n, t->buf) != 0)
        t->readfailed = 1; // what did arrive is still used
    if (n <= 0) {
        t->atend = 1;
        return false;
    }
    t->pos = t->buf;
    t->readend = t->buf + n;
    return true;
}

void take_handle(kiv_toolfile *t, kiv_handle h, kiv_atom_long count)
{
    t->handle = h;
    // Saved before locking, or the handle's own lock state would be lost.
    t->savedlock = h->flags;
    sysmem_lockhandle(h, 1);
    t->fromhandle = 1;
    t->pos = h->data;
    t->readend = h->data + count;
    t->wpos = t->buf;
}

void toolfile_free(kiv_toolfile *t)
{
    // Has to come before the file is closed or the handle released, as it still writes to them.
    flush(t);
    if (t->file) {
        sysfile_close(t->file);
        t->file = nullptr;
    }
    if (t->fromhandle && t->handle) {
        // A handle made by toolfile_loadrest is freed; one passed in by a caller is only given
        // back its former lock state.
        if (t->ownshandle)
            sysmem_freehandle(t->handle);
        else
            sysmem_lockhandle(t->handle, (t->savedlock & KIV_HANDLE_LOCKED) != 0);
        t->handle = nullptr;
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_toolfile *toolfile_new(const char *name, short path, kiv_uint32 type)
{
    if (!name)
        return nullptr;
    kiv_filehandle fh = nullptr;
    // A nonzero type creates the file for writing; zero opens an existing one for reading.
    if (type) {
        if (path_createsysfile(name, path, type, &fh) != 0 || !fh)
            return nullptr;
        // Old contents are cut off, so a shorter new text leaves no tail of the old one.
        sysfile_seteof(fh, 0);
    } else if (path_opensysfile(name, path, &fh, KIV_READ_PERM) != 0 || !fh) {
        return nullptr;
    }
    kiv_toolfile *t = make();
    if (!t) {
        // No toolfile owns the file yet, so it is closed here.
        sysfile_close(fh);
        return nullptr;
    }
    t->file = fh;
    t->path = path;
    t->writing = type ? 1 : 0;
    return t;
}

extern "C" KIV_EXPORT kiv_toolfile *toolfile_fromhandle(kiv_handle h, kiv_int32 count)
{
    if (!h)
        return nullptr;
    kiv_toolfile *t = make();
    if (!t)
        return nullptr;
    if (count < 0)
        count = 0;
    // With a 300-byte handle, a count of 900 becomes 300, which keeps readend inside the data.
    if (count > h->size)
        count = kiv_int32(h->size);
    take_handle(t, h, count);
    return t;
}

extern "C" KIV_EXPORT kiv_err toolfile_putc(kiv_toolfile *t, int c)
{
    if (!t)
        return KIV_ERR_GENERIC;
    if (!room_for_byte(t))
        return KIV_ERR_GENERIC;
    if (t->fromhandle)
        *t->wpos++ = char(c);
    else
        *t->pos++ = char(c);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_int32 toolfile_fwrite(kiv_toolfile *t, const void *bytes, kiv_int32 count)
{
    if (!t || !bytes || count < 1)
        return count;
    const char *p = static_cast<const char *>(bytes);
    kiv_int32 done = 0;
    while (done < count) {
        if (!room_for_byte(t))
            break;
        // A reference, so advancing w moves the object's own pointer. Writing 1000 bytes into an
        // empty buffer copies 512, flushes on the next round and leaves 488 waiting.
        char *&w = t->fromhandle ? t->wpos : t->pos;
        const kiv_int32 n = std::min<kiv_int32>(count - done, kiv_int32(t->bufend - w));
        std::memcpy(w, p + done, size_t(n));
        w += n;
        done += n;
    }
    // Less than count when a flush failed or the file was opened for reading.
    return done;
}

extern "C" KIV_EXPORT int toolfile_getc(kiv_toolfile *t)
{
    if (!t || !fill(t))
        return -1;
    // The cast keeps byte 255 apart from the -1 that marks the end.
    return static_cast<unsigned char>(*t->pos++);
}

extern "C" KIV_EXPORT kiv_int32 toolfile_fread(kiv_toolfile *t, void *buf, kiv_int32 count)
{
    if (!t || !buf || count < 1)
        return count;
    char *out = static_cast<char *>(buf);
    kiv_int32 done = 0;
    // Whatever is buffered is used first, then fill is asked again, so one call can span several
    // refills.
    while (done < count && fill(t)) {
        const kiv_int32 n = std::min<kiv_int32>(count - done, kiv_int32(t->readend - t->pos));
        std::memcpy(out + done, t->pos, size_t(n));
        t->pos += n;
        done += n;
    }
    return done;
}

extern "C" KIV_EXPORT void toolfile_rewind(kiv_toolfile *t)
{
    if (!t)
        return;
    // Waiting bytes belong at the old position, so they are written before the file position
    // moves.
    flush(t);
    if (t->file)
        sysfile_setpos(t->file, KIV_SYSFILE_FROMSTART, 0);
    t->atend = 0;
    t->readfailed = 0;
    if (t->writing) {
        t->pos = t->buf;
        return;
    }
    if (t->fromhandle)
        t->pos = t->handle->data;
    else
        t->pos = t->readend = t->buf;
}

extern "C" KIV_EXPORT void toolfile_loadrest(kiv_toolfile *t)
{
    if (!t || t->fromhandle || !t->file)
        return;
    flush(t);
    // These bytes were already taken from the file, whose position is past them. After 100 bytes
    // read from a 2000-byte file, 412 are buffered and 1488 remain, giving a 1900-byte handle.
    const kiv_atom_long buffered = t->writing ? 0 : t->readend - t->pos;
    kiv_ptr_int at = 0, size = 0;
    sysfile_getpos(t->file, &at);
    sysfile_geteof(t->file, &size);
    const kiv_atom_long rest = size > at ? size - at : 0;
    kiv_handle h = sysmem_newhandle(buffered + rest);
    // Without memory the object simply stays in file mode.
    if (!h)
        return;
    if (buffered > 0)
        std::memcpy(h->data, t->pos, size_t(buffered));
    kiv_ptr_int n = rest;
    if (rest > 0 && sysfile_read(t->file, &n, h->data + buffered) != 0)
        t->readfailed = 1;
    if (n < 0)
        n = 0;
    // Cut to what arrived, so that the size passed to take_handle covers only real data.
    sysmem_resizehandle(h, buffered + n);
    sysfile_close(t->file);
    t->file = nullptr;
    t->writing = 0;
    t->atend = 0;
    t->error = 0;
    take_handle(t, h, h->size);
    // Makes toolfile_free release the handle, which no caller holds.
    t->ownshandle = 1;
}

extern "C" KIV_EXPORT kiv_atom_long toolfile_getsize(kiv_toolfile *t)
{
    if (!t)
        return 0;
    // Bytes still waiting in buf are not counted in either mode.
    if (t->fromhandle)
        return sysmem_handlesize(t->handle);
    kiv_ptr_int size = 0;
    if (t->file)
        sysfile_geteof(t->file, &size);
    return size;
}

extern "C" KIV_EXPORT kiv_err toolfile_geterror(kiv_toolfile *t)
{
    if (!t)
        return KIV_ERR_INVALID_PTR;
    return t->error;
}

extern "C" KIV_EXPORT kiv_err toolfile_flushclose(kiv_toolfile *t)
{
    if (!t)
        return KIV_ERR_GENERIC;
    flush(t);
    // Read before the object is freed; it also reports a flush that failed earlier.
    const kiv_err err = t->error ? KIV_ERR_GENERIC : KIV_ERR_NONE;
    freeobject(t);
    return err;
}

// Registers the class "toolfile" in the "box" name space.
extern "C" KIV_EXPORT void toolfile_initclass(void)
{
    if (kiv_class *c = toolfile_class())
        class_register(gensym("box"), c);
}
