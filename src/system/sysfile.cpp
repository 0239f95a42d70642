// Native files and files over memory (a block or a handle) behind one handle type.
//
// Positions and sizes seen by callers are relative to the window: without one the
// window starts at 0 and has no end. Memory files keep their own position; native
// files use the descriptor's.
#include <kiv/kiv_sysfile.h>

#include "platform/kiv_platform.h"
#include "system/sysfile_owner.h"
#include "system/sysfile_text.h"
#include "system/sysmem_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Opens, reads, writes, repositions, resizes and copies files through one record, kiv_filestruct,
// whose Kind decides where the bytes live. raw_eof, raw_pos and raw_setpos work in absolute
// offsets; the public calls add or subtract win_start around them, so the window is applied in one
// layer only. The whole-file readers, the text calls and the copy are built on the public setpos,
// read and write, and therefore move the file's position. A record lives from an open call to
// sysfile_close, which also decides whether the memory behind it is freed. No lock is taken here.
enum class Kind { Native, Block, Handle };

constexpr kiv_ptr_int kCopyBlock = 4096;

}  // namespace

// kind selects which fields count: fd for Native, block and blocksize for Block, handle for
// Handle. The others keep their defaults.
struct kiv_filestruct {
    Kind kind = Kind::Native;
    int fd = -1;
    char *block = nullptr;
    kiv_ptr_int blocksize = 0;
    kiv_handle handle = nullptr;
    kiv_ptr_int pos = 0;  // memory files: absolute position
    // The open call's flags; KIV_SYSFILE_KEEPMEMORY is tested at close. Native files leave this 0.
    int flags = 0;
    // Stays false for Block files. sysfile_write and sysfile_seteof rely on that: past this check,
    // a file that is not Native must have a handle.
    bool writable = false;
    // Stays 0 without a window, so it can be added or subtracted without asking whether there is
    // one.
    kiv_ptr_int win_start = 0;
    kiv_ptr_int win_len = -1;  // -1: no window
    kiv_sysfile_closefn onclose = nullptr;  // told after the file is closed
    void *owner = nullptr;
};

namespace {

kiv_ptr_int raw_eof(kiv_filehandle f)
{
    switch (f->kind) {
    case Kind::Native:
        return kiv::plat::file_size(f->fd);
    case Kind::Block:
        return f->blocksize;
    case Kind::Handle:
        // Read afresh on each call, so a handle resized by its holder is seen with its new size.
        return f->handle->size;
    }
    return -1;
}

// A native position comes from a zero-length seek, which can fail, so callers must test for a
// negative answer.
kiv_ptr_int raw_pos(kiv_filehandle f)
{
    return f->kind == Kind::Native ? kiv::plat::file_seek(f->fd, 0, 1) : f->pos;
}

bool raw_setpos(kiv_filehandle f, kiv_ptr_int at)
{
    if (at < 0)
        return false;
    if (f->kind == Kind::Native)
        return kiv::plat::file_seek(f->fd, at, 0) == at;
    // A place past the end is accepted: a read there gives 0 bytes, and a write to a handle fills
    // the gap with zeros.
    f->pos = at;
    return true;
}

kiv_ptr_int window_eof(kiv_filehandle f)
{
    if (f->win_len >= 0)
        return f->win_len;
    return raw_eof(f);
}

kiv_err open_native(const char *path, int permission, bool create, kiv_filehandle *fh)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    if (!path)
        return KIV_ERR_INVALID_PTR;
    const bool write = create || (permission & KIV_WRITE_PERM);
    // Permission 0 opens for reading, KIV_WRITE_PERM alone for writing only, both for both. A
    // created file is readable and writable whatever was asked.
    const bool read = !write || (permission & KIV_READ_PERM) || create;
    const int fd = kiv::plat::file_open(path, read, write, create, create);
    if (fd < 0)
        return KIV_ERR_GENERIC; // (a folder, a FIFO or a device among them)
    auto *f = new (std::nothrow) kiv_filestruct;
    if (!f) {
        // No record owns the descriptor yet, so it would leak if it were not closed here.
        kiv::plat::file_close(fd);
        return KIV_ERR_OUT_OF_MEM;
    }
    f->fd = fd;
    f->writable = write;
    *fh = f;
    return KIV_ERR_NONE;
}

// Reads everything from the window's start (at most limit bytes when limit
// is above 0) into the room resize(n) makes, then sizes it to what was read;
// resize answers null when it cannot make the room (n above 0).
template <class Resize>
kiv_err read_all_to(kiv_filehandle f, kiv_ptr_int limit, Resize resize)
{
    kiv_ptr_int size = window_eof(f);
    if (size < 0)
        return KIV_ERR_GENERIC;
    // A limit of 0 means no limit. With 100 bytes in the window, limit 40 reads 40 and limit 500
    // reads 100.
    if (limit > 0 && limit < size)
        size = limit;
    if (sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // Called for size 0 too, so that the target is emptied. The null test comes after the size
    // test because an empty room needs no address.
    char *at = resize(size);
    if (size == 0)
        return KIV_ERR_NONE;
    if (!at)
        return KIV_ERR_OUT_OF_MEM;
    kiv_ptr_int n = size;
    if (sysfile_read(f, &n, at) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // The read may give fewer bytes than asked; cutting the room to n keeps unread bytes out of
    // the result.
    resize(n);
    return KIV_ERR_NONE;
}

kiv_err read_all(kiv_filehandle f, kiv_ptr_int limit, std::string *out)
{
    return read_all_to(f, limit, [out](kiv_ptr_int n) {
        out->resize(static_cast<size_t>(n));
        return out->data();
    });
}

// h holding text in place of what it held.
kiv_err set_handle_text(kiv_handle h, std::string_view text)
{
    // text must not point into h's own data, since the resize may move it. The callers pass a
    // separate string or another handle's bytes.
    if (sysmem_resizehandle(h, static_cast<kiv_atom_long>(text.size())) != KIV_ERR_NONE)
        return KIV_ERR_OUT_OF_MEM;
    std::memmove(h->data, text.data(), text.size());
    return KIV_ERR_NONE;
}

// The text of the file read into h (empty), converted as the text flags ask
// in h itself: its bytes are copied only when a conversion changes them.
kiv_err read_text_into(kiv_filehandle f, kiv_handle h, kiv_ptr_int maxlen, int flags)
{
    // maxlen limits the bytes taken from the file, before conversion; the converted text can be
    // longer.
    if (const kiv_err err = read_all_to(f, maxlen,
                                        [h](kiv_ptr_int n) {
                                            return sysmem_resizehandle(h, n) == KIV_ERR_NONE ? h->data : nullptr;
                                        });
        err != KIV_ERR_NONE)
        return err;
    // Built anew at each use: every resize can change the size or move the data, and a stored view
    // would go stale.
    auto held = [h] { return std::string_view(h->data, static_cast<size_t>(h->size)); };
    if (!(flags & KIV_TEXT_NOCONVERT)) {
        const int mark = kiv::text::utf8_as_is(held());
        if (mark > 0) {
            // The ranges overlap, hence memmove. A 10-byte file with a 3-byte mark moves 7 bytes
            // down and ends with size 7. Shrinking a handle only sets its size, so that result
            // needs no test.
            std::memmove(h->data, h->data + mark, static_cast<size_t>(h->size - mark));
            sysmem_resizehandle(h, h->size - mark);
        } else if (mark < 0) {
            if (const kiv_err err = set_handle_text(h, kiv::text::to_utf8(held())); err != KIV_ERR_NONE)
                return err;
        }
    }
    // Must follow the decoding: in UTF-16 a CR or LF takes two bytes, and the converter looks for
    // single ones.
    if (flags & KIV_TEXT_LB_MASK) {
        if (const kiv_err err = set_handle_text(h, kiv::text::convert_linebreaks(held(), flags));
            err != KIV_ERR_NONE)
            return err;
    }
    // Added last, so the conversions never see it. The handle's size includes it: "abc" ends with
    // size 4.
    if (flags & KIV_TEXT_NULLTERM) {
        const kiv_atom_long at = h->size;
        if (sysmem_resizehandle(h, at + 1) != KIV_ERR_NONE)
            return KIV_ERR_OUT_OF_MEM;
        h->data[at] = 0;
    }
    return KIV_ERR_NONE;
}

}  // namespace

extern "C" {

kiv_err sysfile_openpath(const char *fullpath, int permission, kiv_filehandle *fh)
{
    return open_native(fullpath, permission, false, fh);
}

kiv_err sysfile_createpath(const char *fullpath, int permission, kiv_filehandle *fh)
{
    return open_native(fullpath, permission, true, fh);
}

kiv_err sysfile_openptrsize(char *p, kiv_ptr_int size, int flags, kiv_filehandle *fh)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    // A null p with size 0 is accepted and makes an empty file.
    if (size < 0 || (!p && size > 0))
        return KIV_ERR_INVALID_PTR;
    auto *f = new (std::nothrow) kiv_filestruct;
    if (!f)
        return KIV_ERR_OUT_OF_MEM;
    // Without KIV_SYSFILE_KEEPMEMORY, closing hands p to sysmem_freeptr, so p must then be the
    // start of a sysmem block.
    f->kind = Kind::Block;
    f->block = p;
    f->blocksize = size;
    f->flags = flags;
    *fh = f;
    return KIV_ERR_NONE;
}

kiv_err sysfile_openhandle(kiv_handle h, int flags, kiv_filehandle *fh)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    if (!h)
        return KIV_ERR_INVALID_PTR;
    auto *f = new (std::nothrow) kiv_filestruct;
    if (!f)
        return KIV_ERR_OUT_OF_MEM;
    f->kind = Kind::Handle;
    // The record holds the caller's handle itself, not a copy: writes show in it at once, and it
    // must stay alive while the file is open.
    f->handle = h;
    f->flags = flags;
    f->writable = true;
    *fh = f;
    return KIV_ERR_NONE;
}

// The record is gone after this call even when it returns an error, so f must not be used or
// closed again.
kiv_err sysfile_close(kiv_filehandle f)
{
    if (!f)
        return KIV_ERR_INVALID_PTR;
    kiv_err err = KIV_ERR_NONE;
    const bool keep = (f->flags & KIV_SYSFILE_KEEPMEMORY) != 0;
    switch (f->kind) {
    case Kind::Native:
        if (kiv::plat::file_close(f->fd) != 0)
            err = KIV_ERR_GENERIC;
        break;
    case Kind::Block:
        if (!keep)
            sysmem_freeptr(f->block);
        break;
    case Kind::Handle:
        if (!keep)
            sysmem_freehandle(f->handle);
        break;
    }
    // Copied out first because the record is deleted before the callback runs; the callback is
    // given owner, not the file.
    const kiv_sysfile_closefn onclose = f->onclose;
    void *owner = f->owner;
    delete f;
    if (onclose)
        onclose(owner);
    return err;
}

// Takes the wanted length in count and leaves the length read there. Reaching the end is no error:
// the answer is KIV_ERR_NONE with a count of 0.
kiv_err sysfile_read(kiv_filehandle f, kiv_ptr_int *count, void *buf)
{
    if (!f || !count)
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int want = *count;
    *count = 0;
    if (want < 0 || (!buf && want > 0))
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int at = raw_pos(f);
    if (at < 0)
        return KIV_ERR_GENERIC;
    kiv_ptr_int n = want;
    // A native file without a window needs no limit here, since the system's read stops at the end
    // by itself.
    if (f->kind != Kind::Native || f->win_len >= 0) {
        const kiv_ptr_int end = f->win_len >= 0 ? f->win_start + f->win_len : raw_eof(f);
        // With a window of 50 bytes at 100 and the position at 130, a wish for 40 is cut to 20. A
        // position past the end gives a negative rest, raised to 0.
        n = std::max<kiv_ptr_int>(0, std::min(want, end - at));
    }
    if (n == 0)
        return KIV_ERR_NONE;
    switch (f->kind) {
    case Kind::Native: {
        const int64_t got = kiv::plat::file_read(f->fd, buf, n);
        if (got < 0)
            return KIV_ERR_GENERIC;
        n = got;
        break;
    }
    case Kind::Block:
    case Kind::Handle: {
        // The window was checked when it was set, but a handle can have shrunk since. If the
        // window ends at 150 and the handle now at 140, a read at 130 gets 10 bytes.
        const kiv_ptr_int avail = std::max<kiv_ptr_int>(0, raw_eof(f) - at);
        n = std::min(n, avail);
        const char *data = f->kind == Kind::Block ? f->block : f->handle->data;
        if (n > 0)
            std::memcpy(buf, data + at, static_cast<size_t>(n));
        f->pos = at + n;
        break;
    }
    }
    *count = n;
    return KIV_ERR_NONE;
}

kiv_err sysfile_write(kiv_filehandle f, kiv_ptr_int *count, const void *buf)
{
    if (!f || !count)
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int want = *count;
    *count = 0;
    if (want < 0 || (!buf && want > 0))
        return KIV_ERR_INVALID_PTR;
    // Turns away Block files as well, which is why f->handle can be used below.
    if (!f->writable)
        return KIV_ERR_GENERIC;
    if (want == 0)
        return KIV_ERR_NONE;
    const kiv_ptr_int at = raw_pos(f);
    if (at < 0)
        return KIV_ERR_GENERIC;
    // The write is refused whole, not cut: with a window from 100 to 150, 30 bytes at 130 would
    // end at 160, so nothing is written.
    if (f->win_len >= 0 && at + want > f->win_start + f->win_len)
        return KIV_ERR_GENERIC;  // a window does not grow
    if (f->kind == Kind::Native) {
        const int64_t put = kiv::plat::file_write(f->fd, buf, want);
        if (put < 0)
            return KIV_ERR_GENERIC;
        *count = put;
        // A partial write is an error, yet count still tells how many bytes went out.
        return put == want ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    kiv_handle h = f->handle;
    const kiv_ptr_int old = h->size;
    if (at + want > old) {
        if (sysmem_resizehandle(h, at + want) != KIV_ERR_NONE)
            return KIV_ERR_OUT_OF_MEM;
        // Resizing does not clear new bytes. With 10 bytes held and 5 written at 15, the size
        // becomes 20 and bytes 10 to 14 are zeroed here.
        if (at > old)
            std::memset(h->data + old, 0, static_cast<size_t>(at - old));
    }
    std::memcpy(h->data + at, buf, static_cast<size_t>(want));
    f->pos = at + want;
    *count = want;
    return KIV_ERR_NONE;
}

kiv_err sysfile_getpos(kiv_filehandle f, kiv_ptr_int *pos)
{
    if (!f || !pos)
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int at = raw_pos(f);
    if (at < 0)
        return KIV_ERR_GENERIC;
    *pos = at - f->win_start;
    return KIV_ERR_NONE;
}

kiv_err sysfile_setpos(kiv_filehandle f, int mode, kiv_ptr_int offset)
{
    if (!f)
        return KIV_ERR_INVALID_PTR;
    kiv_ptr_int base;
    switch (mode) {
    case KIV_SYSFILE_FROMSTART:
        base = 0;
        break;
    case KIV_SYSFILE_FROMLEOF:
        // The offset is added to the end, so going back takes a negative one: in a 50-byte window,
        // -10 gives position 40.
        base = window_eof(f);
        break;
    case KIV_SYSFILE_ATMARK:
    case KIV_SYSFILE_FROMMARK:
        // Both mark modes are treated alike: the offset is added for KIV_SYSFILE_ATMARK too.
        base = raw_pos(f) - f->win_start;
        break;
    default:
        return KIV_ERR_INVALID_PTR;
    }
    // Negative when the end or the position could not be obtained.
    if (base < 0)
        return KIV_ERR_GENERIC;
    const kiv_ptr_int to = base + offset;
    if (to < 0)
        return KIV_ERR_INVALID_PTR;
    return raw_setpos(f, f->win_start + to) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err sysfile_geteof(kiv_filehandle f, kiv_ptr_int *size)
{
    if (!f || !size)
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int eof = window_eof(f);
    if (eof < 0)
        return KIV_ERR_GENERIC;
    *size = eof;
    return KIV_ERR_NONE;
}

kiv_err sysfile_seteof(kiv_filehandle f, kiv_ptr_int size)
{
    if (!f || size < 0)
        return KIV_ERR_INVALID_PTR;
    if (!f->writable)
        return KIV_ERR_GENERIC;
    // size counts from the window's start: with the window at 100, size 20 ends the whole file at
    // 120, and what lay behind the window goes too.
    const kiv_ptr_int end = f->win_start + size;
    if (f->kind == Kind::Native) {
        if (kiv::plat::file_truncate(f->fd, end) != 0)
            return KIV_ERR_GENERIC;
    } else {
        kiv_handle h = f->handle;
        const kiv_ptr_int old = h->size;
        if (sysmem_resizehandle(h, end) != KIV_ERR_NONE)
            return KIV_ERR_OUT_OF_MEM;
        if (end > old)
            std::memset(h->data + old, 0, static_cast<size_t>(end - old));
    }
    // The window follows the new end, both shorter and longer. The position is left alone and may
    // now lie past the end.
    if (f->win_len >= 0)
        f->win_len = size;
    return KIV_ERR_NONE;
}

kiv_err sysfile_seteof_internal(kiv_filehandle f, kiv_ptr_int size) { return sysfile_seteof(f, size); }

kiv_err sysfile_setwindow(kiv_filehandle f, kiv_ptr_int start, kiv_ptr_int length)
{
    if (!f || start < 0 || length < 0)
        return KIV_ERR_INVALID_PTR;
    const kiv_ptr_int eof = raw_eof(f);
    // start is an absolute offset, also when a window is already set. A window may end exactly at
    // the end of the file, and length 0 makes an empty window, not an absent one.
    if (eof < 0 || start + length > eof)
        return KIV_ERR_GENERIC;
    f->win_start = start;
    f->win_len = length;
    return raw_setpos(f, start) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err sysfile_readtohandle(kiv_filehandle f, kiv_handle *h)
{
    if (!f || !h)
        return KIV_ERR_INVALID_PTR;
    *h = nullptr;
    std::string bytes;
    const kiv_err err = read_all(f, 0, &bytes);
    if (err != KIV_ERR_NONE)
        return err;
    // Made only after the read succeeded and with the length really read, so a failure leaves *h
    // null and nothing to free.
    kiv_handle out = sysmem_newhandle(static_cast<kiv_atom_long>(bytes.size()));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy(out->data, bytes.data(), bytes.size());
    *h = out;
    return KIV_ERR_NONE;
}

kiv_err sysfile_readtoptr(kiv_filehandle f, char **ptr)
{
    if (!f || !ptr)
        return KIV_ERR_INVALID_PTR;
    *ptr = nullptr;
    const kiv_ptr_int size = window_eof(f);
    if (size < 0 || sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // sysmem_newptr answers null for size 0, which would make an empty file look like a lack of
    // memory; this call gives a block of size 0.
    auto *block = static_cast<char *>(kiv_sysmem_alloc(size, false));
    if (!block)
        return KIV_ERR_OUT_OF_MEM;
    kiv_ptr_int n = size;
    // A short read is an error here, unlike in sysfile_readtohandle: the block already has its
    // full size, and its tail would be unset.
    if (sysfile_read(f, &n, block) != KIV_ERR_NONE || n != size) {
        sysmem_freeptr(block);
        return KIV_ERR_GENERIC;
    }
    *ptr = block;
    return KIV_ERR_NONE;
}

kiv_err sysfile_readtextfile(kiv_filehandle f, kiv_handle h, kiv_ptr_int maxlen, int flags)
{
    if (!f || !h || maxlen < 0)
        return KIV_ERR_INVALID_PTR;
    if (h->size == 0) {
        const kiv_err err = read_text_into(f, h, maxlen, flags);
        // Back to the empty state h came in with, without half-read text.
        if (err != KIV_ERR_NONE)
            sysmem_resizehandle(h, 0);
        return err;
    }
    // into a handle of its own first, so that what h holds stays when the read fails
    kiv_handle t = sysmem_newhandle(0);
    if (!t)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err err = read_text_into(f, t, maxlen, flags);
    if (err == KIV_ERR_NONE)
        err = set_handle_text(h, std::string_view(t->data, static_cast<size_t>(t->size)));
    sysmem_freehandle(t);
    return err;
}

kiv_err sysfile_writetextfile(kiv_filehandle f, kiv_handle h, int flags)
{
    // Missing arguments count as nothing to write and give success, unlike in the other calls.
    if (!f || !h)
        return KIV_ERR_NONE;
    return kiv::text::write_text(f, h->data, size_t(h->size), flags);
}

kiv_err sysfile_copydata(kiv_filehandle from, kiv_filehandle to, kiv_ptr_int count)
{
    if (!from || !to || count < 0)
        return KIV_ERR_INVALID_PTR;
    // A count of 0 means up to the end of the source.
    bool all = count == 0;
    char buf[kCopyBlock];
    while (all || count > 0) {
        // A count of 10000 goes in rounds of 4096, 4096 and 1808 bytes. n comes back smaller near
        // the source's end, so count drops by what was really read.
        kiv_ptr_int n = all ? kCopyBlock : std::min(count, kCopyBlock);
        if (sysfile_read(from, &n, buf) != KIV_ERR_NONE)
            return KIV_ERR_GENERIC;
        if (n == 0)
            break;
        kiv_ptr_int put = n;
        if (sysfile_write(to, &put, buf) != KIV_ERR_NONE || put != n)
            return KIV_ERR_GENERIC;
        if (!all)
            count -= n;
    }
    kiv_ptr_int at;
    if (sysfile_getpos(to, &at) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // Cuts the target right after the last byte copied, so an older, longer content leaves no
    // tail. This also happens when the source gave nothing.
    return sysfile_seteof(to, at);
}

}  // extern "C"

// The text written with its breaks converted, less one trailing NUL: the
// converted bytes go out in pieces, so no converted copy of the whole text is made.
kiv_err kiv::text::write_text(kiv_filehandle f, const char *bytes, size_t len, int flags)
{
    if (len > 0 && bytes[len - 1] == 0)
        --len;
    auto put = [](void *ctx, const char *b, size_t n) {
        kiv_ptr_int count = static_cast<kiv_ptr_int>(n);
        return sysfile_write(static_cast<kiv_filehandle>(ctx), &count, b) == KIV_ERR_NONE &&
               count == static_cast<kiv_ptr_int>(n);
    };
    const std::string_view brk = linebreak_for(flags);
    // An empty break must not reach convert_linebreaks_to, which reads brk[0]. An empty text still
    // goes through put, so a file not open for writing reports its error.
    if (brk.empty() || len == 0)
        return put(f, bytes, len) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    constexpr size_t kPiece = size_t(1) << 16;
    // The nothrow form turns a lack of memory into an error code instead of an exception.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[kPiece]);
    if (!buf)
        return KIV_ERR_OUT_OF_MEM;
    return convert_linebreaks_to(std::string_view(bytes, len), brk, buf.get(), kPiece, put, f) ? KIV_ERR_NONE
                                                                                              : KIV_ERR_GENERIC;
}

void kiv_sysfile_setclosecallback(kiv_filehandle f, kiv_sysfile_closefn fn, void *owner)
{
    if (!f)
        return;
    f->onclose = fn;
    // A file has one callback: a later call replaces the earlier one, and a null fn clears the
    // owner as well.
    f->owner = fn ? owner : nullptr;
}

bool kiv_sysfile_memory(kiv_filehandle f, char **data, kiv_ptr_int *size)
{
    if (!f || f->kind == Kind::Native)
        return false;
    char *d = f->kind == Kind::Block ? f->block : (f->handle ? f->handle->data : nullptr);
    const kiv_ptr_int n = raw_eof(f);
    // Null data is refused only when bytes should be there; an empty file answers true with a null
    // pointer. The pointer is borrowed and goes stale once the handle is resized or the memory
    // freed.
    if (!d && n > 0)
        return false;
    if (data)
        *data = d;
    if (size)
        *size = n;
    return true;
}
