/* Sound-file headers: AIFF and AIFC, WAVE and the .snd format, read and
   written without touching the sample data. */
#ifndef KIV_SNDFILE_H
#define KIV_SNDFILE_H

#include "kiv_fileformat.h"
#include "kiv_sysfile.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* File types (four-character codes, first character in the highest byte). */
#define KIV_SNDFILE_AIFF KIV_FOURCC('A', 'I', 'F', 'F')
#define KIV_SNDFILE_AIFC KIV_FOURCC('A', 'I', 'F', 'C')
#define KIV_SNDFILE_WAVE KIV_FOURCC('W', 'A', 'V', 'E')
#define KIV_SNDFILE_WAV KIV_FOURCC('.', 'W', 'A', 'V')
#define KIV_SNDFILE_NEXT KIV_FOURCC('N', 'x', 'T', 'S')
#define KIV_SNDFILE_ULAW KIV_FOURCC('U', 'L', 'A', 'W') /* .snd, as the writer names it */

/* Sample encodings. */
#define KIV_SNDCOMP_NONE KIV_FOURCC('N', 'O', 'N', 'E')    /* signed integer PCM */
#define KIV_SNDCOMP_UNSIGNED KIV_FOURCC('U', 'N', 'S', 'N') /* unsigned 8-bit PCM (WAVE) */
#define KIV_SNDCOMP_FLOAT32 KIV_FOURCC('F', 'L', '3', '2')
#define KIV_SNDCOMP_FLOAT64 KIV_FOURCC('F', 'L', '6', '4')
#define KIV_SNDCOMP_ULAW KIV_FOURCC('U', 'L', 'A', 'W')
#define KIV_SNDCOMP_ALAW KIV_FOURCC('A', 'L', 'A', 'W')
#define KIV_SNDCOMP_UNKNOWN KIV_FOURCC('?', '?', '?', '?') /* a WAVE encoding not known here */

/* What sndfile_info reads; the caller provides it. */
typedef struct sndfile_info_record {
    kiv_uint32 samplerate;  /* frames per second */
    int64_t databytes;      /* bytes of sample data */
    int64_t bytespersample; /* of one sample of one channel */
    kiv_uint32 filetype;    /* the type the file was read as */
    kiv_uint32 compression;
    char name[128];         /* the file name as passed, at most 127 characters */
    kiv_uint32 bigendian;   /* 1 for big-endian samples */
    kiv_int32 channels;
    uint64_t frames;        /* databytes / framebytes */
    /* AIFF only (the other readers leave both as they were): copies of the
       "INST" and "MARK" chunks from sysmem_newptr, or null; the caller frees
       them with sysmem_freeptr. Each copy starts with the chunk's id and its
       size (u32), all integers in native byte order.
       INST, at least 28 bytes: base note, detune, low note, high note, low
       velocity, high velocity (one byte each), gain (i16), then the sustain
       and the release loop, each a play mode, begin and end marker id (i16).
       MARK, at least 272 bytes: the marker count (u16) at offset 8, then the
       markers from offset 10: id (i16), position in frames (u32, unaligned),
       the name as a count byte and that many characters, each marker taking
       7 + name length bytes rounded up to even. The count is that of the
       markers that lie inside the chunk. */
    void *instchunk;
    void *markchunk;
    uint64_t framebytes;    /* channels x bytes per sample */
    uint64_t dataoffset;    /* file position of the first sample byte */
} sndfile_info_record;

/* Writes a header at the file's position for data bytes of sample data that
   the caller writes after it: type AIFF (AIFC unless the compression is
   NONE), WAVE (the extensible form above 2 channels) or ULAW (.snd). 0; -1,
   nothing written, for any other type, for channels or bytes per sample
   below 1, or when channels x bytes per sample or that times the rate is not
   above 0 or does not fit 32 bits. Write failures are not reported. */
KIV_EXPORT kiv_err sndfile_writeheader(kiv_filehandle f, kiv_uint32 type, kiv_int32 databytes, kiv_int32 channels,
                                       kiv_int32 bytespersample, kiv_int32 samplerate, kiv_uint32 compression);
/* Reads the header of a file in the folder of a path id (path id 0: a full
   name) into info. Type 0 looks the type up by the name's suffix. 0; the
   lookup's or the opening's own code (as 16 bits: a file that cannot be
   opened gives 65535); 65535 for a type that is no sound type, a header that
   cannot be read, or no channels or sample width. */
KIV_EXPORT uint16_t sndfile_info(const char *filename, short path, kiv_uint32 type, sndfile_info_record *info);

KIV_END_DECLS

#endif
