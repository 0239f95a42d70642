// Sound-file headers read from a file that is already open (bytes in memory
// become one through sysfile_openptrsize), and the sound file types' suffixes.
#pragma once

#include <kiv/kiv_sndfile.h>

KIV_BEGIN_DECLS

// Which chunk copies sndfile_info_fromfile makes.
enum { KIV_SNDFILE_WANT_INST = 1, KIV_SNDFILE_WANT_MARK = 2 };

// sndfile_info over an open file of a sound type (0 is none): the header
// read from the file's start, the name (null for none) copied into the
// record, the AIFF chunk copies made only as the flags ask (without the
// flag that field is left alone). On failure no copy is handed out. The file
// stays open, at a position of no meaning.
KIV_EXPORT uint16_t sndfile_info_fromfile(kiv_filehandle f, kiv_uint32 type, const char *name, kiv_int32 flags,
                                          sndfile_info_record *info);

// Registers ".aif", ".aiff", ".aifc", ".wav", ".snd" and ".au" with their
// types, all of the kind "audiofile" (once; sndfile_info calls it).
KIV_EXPORT void sndfile_fileformats_init(void);

KIV_END_DECLS
