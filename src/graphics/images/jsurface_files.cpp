// Image files and resources: surfaces from image files, file bytes, the
// library's resources and base64 text; surfaces written as PNG and JPEG
// files, as bytes and as base64 text; the file types of images.
//
// Files are written whole to a temporary file beside the target, which takes
// the target's place only once every byte is on disk: a write that fails
// leaves the old file as it was.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/images/image_codecs.h"
#include "graphics/images/image_resources.h"

#include "files/file_replace.h"
#include "platform/toolkit_stream.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_base64.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace kiv::graphics;

namespace {

// Turns byte blocks into surfaces and surfaces back into PNG or JPEG data. The loading paths,
// whether they start from a file, a resource or base64 text, meet in one helper that decodes a
// byte block and wraps the result. File loading first resolves a name and path id to a native path
// and looks at the leading bytes. The writing paths encode into a memory stream before a file or a
// caller's output receives anything, so a failed encode leaves nothing half made.
kiv_jsurface *surface_from_bytes(const void *data, kiv_atom_long size, Decoded format)
{
    // The size is signed, so zero and negative values must be turned away before the cast to
    // size_t, where -1 would become a huge length.
    if (!data || size <= 0)
        return nullptr;
    return jgraphics_surface_wrapimage(decode_image(static_cast<const uint8_t *>(data), size_t(size), format));
}

// Every image from a file is ARGB. A file that does not start as an image
// is not read further.
kiv_jsurface *surface_from_native_file(const char *native)
{
    const std::unique_ptr<juce::InputStream> in = kiv::platform::toolkit_file_stream(native);
    uint8_t head[8];
    const int got = in ? in->read(head, sizeof head) : 0;
    if (got <= 0 || image_kind(head, size_t(got)) == ImageKind::Unknown)
        return nullptr;
    // The stream already stands past the bytes read into head, so the block starts with them and
    // the rest is appended: a 100-byte file gives 8 and then 92 bytes. Without this the decoder
    // would miss the signature.
    juce::MemoryBlock bytes(head, size_t(got));
    in->readIntoMemoryBlock(bytes);
    return surface_from_bytes(bytes.getData(), kiv_atom_long(bytes.getSize()), Decoded::Argb);
}

enum class FileKind { Png, Jpeg };

// Writes the surface's image as a file of that kind: 0, or -1 with the old
// file (if any) left as it was.
kiv_err write_image_file(kiv_jsurface *s, const char *name, short path, FileKind kind, int dpi)
{
    if (!s || !s->image.isValid() || !name)
        return -1;
    // Encoding goes to memory first, so an image that cannot be encoded fails before the target
    // file is touched.
    juce::MemoryOutputStream bytes(1024);
    bool encoded;
    if (kind == FileKind::Png) {
        encoded = encode_png(s->image, dpi, bytes);
    } else {
        const juce::Image &im = s->image;
        encoded = encode_jpeg(im.getFormat() == juce::Image::RGB ? im : im.convertedToFormat(juce::Image::RGB),
                              1.0f, bytes);
    }
    if (!encoded)
        return -1;
    const kiv_uint32 type = kind == FileKind::Png ? KIV_FOURCC('P', 'N', 'G', ' ') : KIV_FOURCC('J', 'P', 'E', 'G');
    return file_write_replacing(name, path, type, static_cast<const char *>(bytes.getData()), bytes.getDataSize(),
                                -1, nullptr) == 0
               ? 0
               : -1;
}

const kiv_uint32 kFileTypes[] = {
    KIV_FOURCC('M', 'o', 'o', 'V'), KIV_FOURCC('s', 'o', 'o', 'V'), KIV_FOURCC('T', 'V', 'e', 'x'),
    KIV_FOURCC('M', 'P', 'G', ' '), KIV_FOURCC('M', 'P', 'E', 'G'), KIV_FOURCC('V', 'f', 'W', ' '),
    KIV_FOURCC('d', 'v', 'c', '!'), KIV_FOURCC('F', 'L', 'I', ' '), KIV_FOURCC('G', 'I', 'F', 'f'),
    KIV_FOURCC('B', 'I', 'N', 'A'), KIV_FOURCC('q', 'm', 'e', 'd'), KIV_FOURCC('C', 'a', 'c', 'h'),
    KIV_FOURCC('S', 'W', 'F', 'L'), KIV_FOURCC('R', 'T', 'S', 'P'), KIV_FOURCC('S', 'D', 'P', ' '),
    KIV_FOURCC('S', 'w', 'a', 'T'), KIV_FOURCC('.', 'S', 'M', 'I'), KIV_FOURCC('J', 'P', 'E', 'G'),
    KIV_FOURCC('3', 'D', 'M', 'F'), KIV_FOURCC('M', 'P', 'G', 'v'), KIV_FOURCC('M', 'P', 'G', 'x'),
    KIV_FOURCC('B', 'M', 'P', ' '), KIV_FOURCC('8', 'B', 'P', 'S'), KIV_FOURCC('P', 'N', 'G', 'f'),
    KIV_FOURCC('P', 'N', 'G', ' '), KIV_FOURCC('q', 'd', 'g', 'x'), KIV_FOURCC('q', 't', 'i', 'f'),
    KIV_FOURCC('S', 'G', 'I', ' '), KIV_FOURCC('T', 'P', 'I', 'C'), KIV_FOURCC('T', 'I', 'F', 'F'),
    KIV_FOURCC('F', 'L', 'I', ' '), KIV_FOURCC('P', 'I', 'C', 'S'), KIV_FOURCC('P', 'I', 'C', 'T'),
    KIV_FOURCC('s', 'v', 'g', ' '),
};

} // namespace

namespace kiv::graphics {

// Calls read at most once, before returning. The native path lives in a local buffer and a
// collective's copy is deleted afterwards, so read must finish with both during the call.
// FileRead::Read says only that read was called, not that it made anything of the file.
FileRead read_folder_file(const char *filename, short path, const char *caller,
                          const std::function<void(const char *native)> &read)
{
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", filename);
    short folder = path;
    const bool copied = path > 0; // a file of a collective: read from a copy in the temporary folder
    if (copied) {
        char temp[KIV_FILENAME_MAX];
        if (path_copytotempfile(path, name, &folder, temp) != 0) {
            post("%s: unable to write temp file", caller);
            return FileRead::NoCopy;
        }
        std::snprintf(name, sizeof name, "%s", temp);
    }
    const kiv_pathrecord *record = path_indexlookup(folder);
    char joined[KIV_PATH_MAX], native[KIV_PATH_MAX];
    const bool named = record && path_joinname(record->name, name, joined, 0) == 0 &&
                       path_nameconform(joined, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) == 0;
    if (named)
        read(native);
    // The copy goes even when no native path could be formed for it, and only after read has
    // returned, since read opens it by name.
    if (copied)
        path_deletefile(name, folder);
    return named ? FileRead::Read : FileRead::NoName;
}

} // namespace kiv::graphics

// ---- loading ----

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path)
{
    if (path == 0 || !filename)
        return nullptr;
    // s stays null when the copy fails, when no path can be formed and when the file is not a
    // readable image, so the FileRead result is not needed.
    kiv_jsurface *s = nullptr;
    // The outside image loaders and the video library's movie class are not
    // on this platform: a file the readers cannot take gives NULL, and no
    // class is asked for (an unknown class would start a search for it).
    read_folder_file(filename, path, "jgraphics_image_surface_create_from_file",
                     [&](const char *native) { s = surface_from_native_file(native); });
    return s;
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, kiv_atom_long size)
{
    return surface_from_bytes(data, size, Decoded::AsRead);
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_resource(const void *module,
                                                                               const char *name)
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    if (!resource_find(module, name, &data, &size))
        return nullptr;
    return surface_from_bytes(data, kiv_atom_long(size), Decoded::AsRead);
}

// The result is 0 whether or not the resource is found; on a miss data and size are left
// untouched, so callers set them beforehand to tell the cases apart.
extern "C" KIV_EXPORT kiv_err jgraphics_get_resource_data(const void *module, const char *name, void *, void *,
                                                        void **data, kiv_atom_long *size)
{
    const uint8_t *bytes = nullptr;
    size_t n = 0;
    if (resource_find(module, name, &bytes, &n)) {
        // The pointer leads to the resource table's own decoded bytes, shared by every caller, so
        // they must be neither written to nor freed.
        if (data)
            *data = const_cast<uint8_t *>(bytes);
        if (size)
            *size = kiv_atom_long(n);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_base64(const char *text, kiv_atom_long length)
{
    // Absent text gives null, while text that is present but does not decode to an image falls
    // through to the placeholder picture below.
    if (!text || length <= 0)
        return nullptr;
    unsigned char *bytes = nullptr;
    kiv_atom_long n = 0;
    kiv_jsurface *s = nullptr;
    if (base64_decode_oneline(text, length, &bytes, &n) == 0)
        s = surface_from_bytes(bytes, n, Decoded::AsRead);
    // The decoder's buffer belongs to this function and is released after the surface is made,
    // also when the decode failed but left a buffer.
    if (bytes)
        sysmem_freeptr(bytes);
    if (!s)
        s = jgraphics_image_surface_create_from_resource(library_module(), kMissingImageResource);
    return s;
}

// ---- writing ----

extern "C" KIV_EXPORT kiv_err jgraphics_image_surface_writepng(kiv_jsurface *s, const char *filename, short path,
                                                              kiv_int32 dpi)
{
    // A dpi above zero is stored as pixels per metre: 72 gives 72 * 39.3700787 = 2834.6, rounded
    // to 2835. Zero or less writes no such chunk.
    return write_image_file(s, filename, path, FileKind::Png, dpi);
}

extern "C" KIV_EXPORT kiv_err jgraphics_image_surface_writejpeg(kiv_jsurface *s, const char *filename, short path)
{
    return write_image_file(s, filename, path, FileKind::Jpeg, 0);
}

extern "C" KIV_EXPORT void jgraphics_write_image_surface_to_filedata(kiv_jsurface *s, kiv_int32 format,
                                                                     void **data, kiv_atom_long *size)
{
    if (size)
        *size = 0;
    if (data)
        *data = nullptr;
    if (!s || !s->image.isValid() || !data || !size)
        return;
    juce::MemoryOutputStream bytes(1024);
    // Format 0 is PNG without a physical size, 1 is JPEG at quality 0.85, and other values count
    // as a failed encode.
    const bool encoded = format == 0   ? encode_png(s->image, 0, bytes)
                         : format == 1 ? encode_jpeg(s->image, 0.85f, bytes)
                                       : false;
    if (!encoded || bytes.getDataSize() == 0)
        return;
    void *block = sysmem_newptr(kiv_atom_long(bytes.getDataSize()));
    if (!block)
        return;
    // The block comes from sysmem_newptr and passes to the caller, who releases it with
    // sysmem_freeptr. The outputs are set only once the copy is complete.
    std::memcpy(block, bytes.getData(), bytes.getDataSize());
    *data = block;
    *size = kiv_atom_long(std::min<size_t>(bytes.getDataSize(), INT32_MAX));
}

extern "C" KIV_EXPORT void jgraphics_image_surface_encode(kiv_jsurface *s, char **text, kiv_atom_long *length)
{
    if (!text || !length)
        return;
    *text = nullptr;
    *length = 0;
    if (!s || !s->image.isValid())
        return;
    juce::MemoryOutputStream bytes(1024);
    if (!encode_png(s->image, 0, bytes) || bytes.getDataSize() == 0)
        return;
    if (base64_encode(static_cast<const unsigned char *>(bytes.getData()), kiv_atom_long(bytes.getDataSize()), text,
                      length) != 0) {
        *text = nullptr;
        *length = 0;
    }
}

// ---- file types ----

extern "C" KIV_EXPORT const kiv_uint32 *jgraphics_getfiletypes(void *, kiv_int32 *count, const kiv_uint32 **types,
                                                              char *allocated)
{
    if (count)
        *count = kiv_int32(std::size(kFileTypes));
    if (types)
        *types = kFileTypes;
    // Zero tells the caller that the types were not allocated for it: the pointer is to the static
    // table and must not be freed.
    if (allocated)
        *allocated = 0;
    return kFileTypes;
}

extern "C" KIV_EXPORT void *jgraphics_resource_module(void)
{
    return library_module();
}
