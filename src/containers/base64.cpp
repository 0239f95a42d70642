// Base-64 text through OpenSSL's base-64 filter over memory BIOs.
#include <kiv/kiv_base64.h>
#include <kiv/kiv_sysmem.h>

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

// Converts between bytes and base-64 text by running them through an OpenSSL filter BIO chained to
// a memory BIO. Both directions check their arguments first, return a new sysmem buffer that the
// caller must free, and write the outputs only on success. The two named decoders at the end just
// fix the newline mode.
extern "C" KIV_EXPORT kiv_err base64_encode(const unsigned char *data, kiv_atom_long length, char **text,
                                            kiv_atom_long *textlength)
{
    // BIO calls take int lengths, hence the INT_MAX bound. Null data is accepted when length is 0.
    if (!text || !textlength || length < 0 || (!data && length > 0) || length > INT_MAX)
        return KIV_ERR_INVALID_PTR;
    BIO *b64 = BIO_new(BIO_f_base64());
    BIO *sink = BIO_new(BIO_s_mem());
    if (!b64 || !sink) {
        // Either pointer may be null here; BIO_free ignores null.
        BIO_free(b64);
        BIO_free(sink);
        return KIV_ERR_OUT_OF_MEM;
    }
    // Keeps the text on one line; the filter otherwise breaks it with newlines.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO *chain = BIO_push(b64, sink);
    if (length > 0)
        BIO_write(chain, data, int(length));
    (void)BIO_flush(chain);
    // The memory still belongs to the sink, so it must be copied before the chain is freed. The
    // extra zeroed byte ends the string and is counted: 4 input bytes give 8 characters and a
    // textlength of 9.
    BUF_MEM *mem = nullptr;
    BIO_get_mem_ptr(chain, &mem);
    size_t n = mem ? mem->length : 0;
    char *out = static_cast<char *>(sysmem_newptrclear(kiv_atom_long(n) + 1));
    if (!out) {
        BIO_free_all(chain);
        return KIV_ERR_OUT_OF_MEM;
    }
    if (n)
        std::memcpy(out, mem->data, n);
    BIO_free_all(chain);
    *text = out;
    *textlength = kiv_atom_long(n) + 1;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err base64_decode(const char *text, kiv_atom_long length, unsigned char **data,
                                            kiv_atom_long *datalength, kiv_atom_long newlines)
{
    if (!data || !datalength || length < 0 || (!text && length > 0) || length > INT_MAX)
        return KIV_ERR_INVALID_PTR;
    // Decoded data is never longer than its text (4 characters give at most 3 bytes), so length is
    // enough room. Empty input still gets a 1-byte buffer.
    auto *out = static_cast<unsigned char *>(sysmem_newptrclear(length > 0 ? length : 1));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    kiv_atom_long got = 0;
    if (length > 0) {
        BIO *b64 = BIO_new(BIO_f_base64());
        BIO *src = BIO_new_mem_buf(text, int(length));
        if (!b64 || !src) {
            BIO_free(b64);
            BIO_free(src);
            sysmem_freeptr(out);
            return KIV_ERR_OUT_OF_MEM;
        }
        if (!newlines)
            BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
        BIO *chain = BIO_push(b64, src);
        int n = BIO_read(chain, out, int(length));
        // A failed or empty read reports 0 bytes and still returns KIV_ERR_NONE with a buffer to
        // free.
        got = n > 0 ? n : 0;
        BIO_free_all(chain);
    }
    *data = out;
    *datalength = got;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err base64_decode_lines(const char *text, kiv_atom_long length, unsigned char **data,
                                                  kiv_atom_long *datalength)
{
    return base64_decode(text, length, data, datalength, 1);
}

extern "C" KIV_EXPORT kiv_err base64_decode_oneline(const char *text, kiv_atom_long length,
                                                    unsigned char **data, kiv_atom_long *datalength)
{
    return base64_decode(text, length, data, datalength, 0);
}
