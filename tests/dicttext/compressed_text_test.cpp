// Compressed patcher text (clipboard blocks and headless text) and base-64 text.
#include "containers/compressed_text.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <kiv/kiv_base64.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kivtest::console_has;

// Builds a CRLF text of 200 numbered boxes. The repeats let it deflate well, while the changing
// ids and the i * 7 numbers keep the stream long enough to fill several 60-character data lines.
// The tests compare it as bytes and never parse it.
std::string patcher_text()
{
    std::string s = "{\r\n\t\"patcher\" : \t{\r\n\t\t\"boxes\" : [ ";
    for (int i = 0; i < 200; i++)
        s += "\t\t\t{\r\n\t\t\t\t\"box\" : \t{\r\n\t\t\t\t\t\"id\" : \"obj-" + std::to_string(i) +
             "\",\r\n\t\t\t\t\t\"text\" : \"metro " + std::to_string(i * 7) + "\"\r\n\t\t\t\t}\r\n\t\t\t}, ";
    s += "]\r\n\t}\r\n}\r\n";
    return s;
}

// Owns one handle, created with size 0 and freed on scope exit, so an ASSERT that leaves a test
// early still releases it. Don't copy a Handle: both copies would hold the same h and free it
// twice.
struct Handle {
    kiv_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    // Takes the bytes by h->size, not up to a NUL. Compressed output counts no closing NUL in its
    // size, but decompressed output does, so str() on a decompressed handle would end in one.
    std::string str() const { return std::string(h->data, size_t(h->size)); }
};

std::string compress_full(const std::string &src)
{
    Handle out;
    // EXPECT and not ASSERT, because ASSERT can only return from a void function. After a failure
    // the helper still returns whatever the handle holds, and the caller's own checks go on from
    // there.
    EXPECT_EQ(compression_compressjson(src.data(), kiv_atom_long(src.size()), out.h), 0);
    return out.str();
}

std::string compress_headless(const std::string &src)
{
    Handle out;
    EXPECT_EQ(compression_compressjson_headless(src.data(), kiv_atom_long(src.size()), out.h), 0);
    return out.str();
}

// Encodes raw bytes in the 6-bit text form (an independent encoder).
std::string encode6(const std::vector<unsigned char> &b, size_t count)
{
    // A character's position in this string is its 6-bit value, so '.' is 0, 'A' is 1 and '+' is
    // 63.
    static const char *alpha = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // The decimal byte count comes first and its '.' ends it. Since '.' is also the digit for 0,
    // more dots can follow in the data, and only the first one separates.
    std::string s = std::to_string(count) + ".";
    size_t nbits = b.size() * 8;
    // Bits are taken from the low end of each byte, and the last group is filled up with zero
    // bits. For the bytes 1 and 2, bits 0 and 9 are set: the groups are 1, 8 and 0, which gives
    // "2.AH.".
    for (size_t bit = 0; bit < nbits; bit += 6) {
        unsigned v = 0;
        for (unsigned k = 0; k < 6; k++)
            if (bit + k < nbits && ((b[(bit + k) / 8] >> ((bit + k) % 8)) & 1))
                v |= 1u << k;
        s += alpha[v];
    }
    return s;
}

std::vector<unsigned char> zlib9(const std::string &src)
{
    // n goes in as the room in the buffer and comes back from compress2 as the bytes written, so
    // the vector has to be cut to n afterwards or it would carry unused zeros at its end.
    uLongf n = compressBound(uLong(src.size()));
    std::vector<unsigned char> out(n);
    EXPECT_EQ(compress2(out.data(), &n, reinterpret_cast<const Bytef *>(src.data()), uLong(src.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// Most tests below go through a compress call and back, then compare both bytes and size. The
// refusal tests also look for a console message, which is why the fixture deals with the console
// as well.
class CompressedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // console_has looks through collected lines, so a message left by an earlier test could
        // satisfy a later check if they weren't dropped here.
        console_lines_clear();
    }
};

TEST_F(CompressedText, FullBlockLayout)
{
    std::string block = compress_full(patcher_text());
    // rfind with start position 0 can only match at the very front, so this is a prefix test that
    // doesn't search the whole block.
    ASSERT_EQ(block.rfind("<pre><code>\r\n----------begin_kiv5_patcher----------\r\n", 0), 0u);
    const std::string tail = "-----------end_kiv5_patcher-----------\r\n</code></pre>\r\n";
    // Stops the test before the subtraction below can wrap around, as both sizes are unsigned.
    ASSERT_GE(block.size(), tail.size());
    EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
    // Data lines are exactly 60 characters except the last.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < block.size()) {
        size_t e = block.find("\r\n", pos);
        // Each line, the last one too, must end in CRLF. The check also keeps the loop finite:
        // npos + 2 wraps to 1, and the scan would start over from there.
        ASSERT_NE(e, std::string::npos);
        lines.push_back(block.substr(pos, e - pos));
        pos = e + 2;
    }
    // The smallest block has five lines: two opening lines, one data line and two closing lines.
    ASSERT_GE(lines.size(), 5u);
    // Data starts at index 2, and its last line is at size - 3. Writing the bound as i + 3 < size
    // leaves that line out without an unsigned subtraction; with five lines the loop doesn't run
    // at all.
    for (size_t i = 2; i + 3 < lines.size(); i++)
        EXPECT_EQ(lines[i].size(), 60u) << i;
    EXPECT_LE(lines[lines.size() - 3].size(), 60u);
    EXPECT_GT(lines[lines.size() - 3].size(), 0u);
}

TEST_F(CompressedText, FormatIsZlibInSixBitText)
{
    std::string src = patcher_text();
    std::string enc = compress_headless(src);
    // Same deflate settings as the reference call: the same bytes.
    EXPECT_EQ(enc, encode6(zlib9(src), zlib9(src).size()));
    EXPECT_EQ(enc.find_first_of("\r\n -="), std::string::npos);
}

TEST_F(CompressedText, BlockSurvivesRewrapAndSurroundingText)
{
    std::string src = patcher_text();
    std::string block = compress_full(src);
    // The ten dashes that open the begin line are followed by a letter, so the first match is the
    // line's closing dashes. Skipping 10 dashes and 2 line-end characters lands on the first data
    // character.
    std::string data = block.substr(block.find("----------\r\n") + 12);
    data = data.substr(0, data.find("-----------end"));
    std::string flat;
    for (char c : data)
        if (c != '\r' && c != '\n')
            flat += c;
    // Rewrapped at 17 columns, indented, LF only, with HTML around it.
    std::string pasted = "Here is my patch:\n<p>see below</p>\n<pre><code>\n----------begin_kiv5_patcher----------\n";
    for (size_t i = 0; i < flat.size(); i += 17)
        pasted += "    " + flat.substr(i, 17) + " \n";
    pasted += "-----------end_kiv5_patcher-----------\n</code></pre>\nthanks -- bye\n";
    // The block as written and its reshaped copy must give the same result, so the reader may
    // depend neither on line length nor on the line-end style.
    for (const std::string &text : {block, pasted}) {
        Handle out;
        ASSERT_EQ(compression_decompressjson(text.data(), kiv_atom_long(text.size()), out.h), 0);
        // The reader adds a closing NUL and counts it in the size, hence one more than the source.
        ASSERT_EQ(out.h->size, kiv_atom_long(src.size()) + 1);
        EXPECT_EQ(std::string(out.h->data), src);
    }
}

TEST_F(CompressedText, HeadlessRoundTripsWholeLength)
{
    std::string src = patcher_text();
    std::string enc = compress_headless(src);
    Handle out;
    ASSERT_EQ(compression_decompressjson_headless(enc.data(), kiv_atom_long(enc.size()), out.h), 0);
    EXPECT_EQ(out.h->size, kiv_atom_long(src.size()) + 1);
    EXPECT_EQ(std::string(out.h->data), src);
    // A short headless text (under the marker's length) is read to its end.
    std::string tiny = compress_headless("{}");
    ASSERT_LT(tiny.size(), 38u + 10u);
    Handle t;
    ASSERT_EQ(compression_decompressjson_headless(tiny.data(), kiv_atom_long(tiny.size()), t.h), 0);
    EXPECT_STREQ(t.h->data, "{}");
    // Bytes ending in 0 get no second NUL.
    std::string z("ab\0", 3);
    std::string ez = compress_headless(z);
    Handle zh;
    ASSERT_EQ(compression_decompressjson_headless(ez.data(), kiv_atom_long(ez.size()), zh.h), 0);
    EXPECT_EQ(zh.h->size, 3);
}

TEST_F(CompressedText, MarkerSearch)
{
    const std::string begin = "----------begin_kiv5_patcher----------";
    EXPECT_EQ(compression_hasheader(nullptr, 10), 0);
    EXPECT_EQ(compression_hasheader("", 0), 0);
    EXPECT_EQ(compression_hasheader("short", 5), 0);
    // The marker as the text's last 38 characters: no character follows it.
    std::string last = "xx" + begin;
    EXPECT_EQ(compression_hasheader(last.data(), kiv_atom_long(last.size())), 0);
    Handle h;
    // Known content is put in the handle first, so that a refused read which emptied or resized it
    // would show up.
    sysmem_resizehandle(h.h, 3);
    std::memcpy(h.h->data, "abc", 3);
    EXPECT_EQ(compression_decompressjson(last.data(), kiv_atom_long(last.size()), h.h), -1);
    EXPECT_EQ(h.str(), "abc"); // untouched
    std::string more = last + "\n";
    EXPECT_EQ(compression_hasheader(more.data(), kiv_atom_long(more.size())), 1);
    // Texts shorter than the marker are refused before reading (the length is trusted).
    EXPECT_EQ(compression_decompressjson(begin.data(), 5, h.h), -1);
    EXPECT_EQ(compression_hasheader(begin.data(), 37), 0);
    // One rule for the test and the reader: bytes that begin with a NUL and
    // hold a block have a header, and the block reads.
    Handle block;
    ASSERT_EQ(compression_compressjson("{\"a\":1}", 7, block.h), 0);
    const std::string withnul = std::string("\0", 1) + block.str();
    EXPECT_EQ(compression_hasheader(withnul.data(), kiv_atom_long(withnul.size())), 1);
    Handle out;
    ASSERT_EQ(compression_decompressjson(withnul.data(), kiv_atom_long(withnul.size()), out.h), 0);
    EXPECT_STREQ(out.h->data, "{\"a\":1}");
}

TEST_F(CompressedText, DamagedTextIsRefused)
{
    std::string src = patcher_text();
    std::vector<unsigned char> z = zlib9(src);
    std::string good = encode6(z, z.size());
    // Cuts at the first '.', the one that ends the count, so the cases below can put other counts
    // in front of unchanged data.
    std::string body = good.substr(good.find('.') + 1);
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    // Half the stream with a count that matches it. The count check passes and the fault only
    // shows when inflating, unlike "characters cut", where the full count stands before half the
    // characters.
    std::vector<unsigned char> cut(z.begin(), z.begin() + long(z.size() / 2));
    std::vector<unsigned char> flipped = z;
    flipped[z.size() / 2] ^= 0x55;
    // The message tells which stage refused the text: reading the count, comparing it with the
    // characters present, or inflating. A count 10 too high asks for 80 more bits than the body
    // carries, so it ends as "truncated".
    const Case cases[] = {
        {"count not decimal", "1e3." + body, "bad byte count"},
        {"count with sign", "+" + std::to_string(z.size()) + "." + body, "bad byte count"},
        {"count missing", "." + body, "no byte count"},
        {"count needs more characters", std::to_string(z.size() + 10) + "." + body, "truncated"},
        {"count absurd", "99999999999999999999999." + body, "bad byte count"},
        {"characters cut", std::to_string(z.size()) + "." + body.substr(0, body.size() / 2), "truncated"},
        {"stream cut", encode6(cut, cut.size()), "damaged or incomplete"},
        {"stream damaged", encode6(flipped, flipped.size()), "damaged or incomplete"},
        {"not a stream", encode6({1, 2, 3, 4, 5, 6}, 6), "damaged or incomplete"},
    };
    for (const Case &c : cases) {
        // Each case needs an empty console, or the message of the case before could pass for its
        // own.
        console_lines_clear();
        Handle h;
        EXPECT_EQ(compression_decompressjson_headless(c.text.data(), kiv_atom_long(c.text.size()), h.h), -1)
            << c.what;
        EXPECT_TRUE(console_has(c.message)) << c.what;
        EXPECT_EQ(h.h->size, 0) << c.what;
        // The same data inside a full block.
        std::string block = "<pre><code>\r\n----------begin_kiv5_patcher----------\r\n" + c.text +
                            "\r\n-----------end_kiv5_patcher-----------\r\n</code></pre>\r\n";
        EXPECT_EQ(compression_decompressjson(block.data(), kiv_atom_long(block.size()), h.h), -1) << c.what;
    }
}

TEST_F(CompressedText, InflationPastCapIsRefused)
{
    // 300 MB of zeros deflates to about 300 KB.
    const size_t big = size_t(300) * 1024 * 1024;
    // The zeroed struct matters: deflateInit2 reads the allocator fields, and null there selects
    // zlib's own allocator.
    z_stream zs{};
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> zero(1 << 20, 0), out(1 << 20);
    std::vector<unsigned char> z;
    // Feeds the same 1 MiB of zeros 300 times, so the 314572800 bytes never have to exist in
    // memory at once. They are more than the 268435456 named in the expected message.
    for (size_t done = 0; done < big; done += zero.size()) {
        zs.next_in = zero.data();
        zs.avail_in = uInt(zero.size());
        // In the last round done is 299 MiB and the sum reaches big, so only that call finishes
        // the stream. Without Z_FINISH the text would fail as incomplete and not for its size.
        int flush = done + zero.size() >= big ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer can mean that more output is waiting, so deflate is called again
        // until it leaves some room.
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            z.insert(z.end(), out.data(), out.data() + (out.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    std::string text = encode6(z, z.size());
    Handle h;
    EXPECT_EQ(compression_decompressjson_headless(text.data(), kiv_atom_long(text.size()), h.h), -1);
    EXPECT_TRUE(console_has("passes 268435456 bytes"));
    EXPECT_EQ(h.h->size, 0);
}

TEST_F(CompressedText, EmptyInputRoundTrips)
{
    std::string enc = compress_headless("");
    Handle h;
    // Even empty input makes a complete stream with a count, so reading it succeeds and yields
    // just the closing NUL.
    ASSERT_EQ(compression_decompressjson_headless(enc.data(), kiv_atom_long(enc.size()), h.h), 0);
    EXPECT_EQ(h.h->size, 1);
    EXPECT_EQ(h.h->data[0], 0);
}

// ---- base-64 ----


TEST(Base64, EncodeThreeBytesAndLongTextHasNoLineEnds)
{
    char *text = nullptr;
    kiv_atom_long len = 0;
    const unsigned char abc[] = {'a', 'b', 'c'};
    ASSERT_EQ(base64_encode(abc, 3, &text, &len), 0);
    EXPECT_STREQ(text, "YWJj");
    // The reported length includes the closing NUL: 4 characters and 1. That is why the decode
    // calls below pass len - 1.
    EXPECT_EQ(len, 5);
    sysmem_freeptr(text);

    std::vector<unsigned char> big(5000);
    // 31 is odd, so 256 steps in a row go through all byte values, and 5000 bytes cover each of
    // them many times.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<unsigned char>(i * 31 + 7);
    ASSERT_EQ(base64_encode(big.data(), kiv_atom_long(big.size()), &text, &len), 0);
    // Three bytes become four characters, with the last group rounded up: 5000 bytes make 1667
    // groups, 6668 characters and a length of 6669.
    EXPECT_EQ(len, kiv_atom_long((big.size() + 2) / 3 * 4 + 1));
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    // A one-line text decodes with the one-line reader, not with the line reader.
    unsigned char *data = nullptr;
    kiv_atom_long dlen = 0;
    ASSERT_EQ(base64_decode_oneline(text, len - 1, &data, &dlen), 0);
    ASSERT_EQ(dlen, kiv_atom_long(big.size()));
    EXPECT_EQ(std::memcmp(data, big.data(), big.size()), 0);
    sysmem_freeptr(data);
    // The line reader returns 0 on this text too, yet gives fewer bytes. A caller can't tell from
    // the return code that it picked the wrong reader and has to look at the length.
    ASSERT_EQ(base64_decode_lines(text, len - 1, &data, &dlen), 0);
    EXPECT_LT(dlen, kiv_atom_long(big.size()));
    sysmem_freeptr(data);
    // Broken into 64-character lines, the line reader takes it.
    std::string lines;
    // The 6668 characters give 104 full lines and one of 12; min keeps the last piece inside the
    // text.
    for (size_t i = 0; i < size_t(len - 1); i += 64)
        lines += std::string(text + i, std::min<size_t>(64, size_t(len - 1) - i)) + "\n";
    ASSERT_EQ(base64_decode(lines.data(), kiv_atom_long(lines.size()), &data, &dlen, 1), 0);
    ASSERT_EQ(dlen, kiv_atom_long(big.size()));
    EXPECT_EQ(std::memcmp(data, big.data(), big.size()), 0);
    sysmem_freeptr(data);
    sysmem_freeptr(text);
}

TEST(Base64, RoundTripsAndBadInput)
{
    struct Case {
        std::string text;
        std::string bytes; // expected decoded bytes (oneline)
    } cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"AP8A", std::string("\0\xff\0", 3)},
        {"YW*Jj", ""},    // an invalid character: fewer bytes
        {"!!!!", ""},
    };
    for (const Case &c : cases) {
        unsigned char *data = nullptr;
        // Starts at -1 so that a decoder which never sets the length is caught, even in the rows
        // that expect no bytes.
        kiv_atom_long dlen = -1;
        ASSERT_EQ(base64_decode_oneline(c.text.data(), kiv_atom_long(c.text.size()), &data, &dlen), 0) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size_t(dlen)), c.bytes) << c.text;
        EXPECT_LE(dlen, kiv_atom_long(c.text.size()));
        sysmem_freeptr(data);
        // Text with an invalid character can't come back from its decoded bytes, so those rows end
        // here. The others are encoded again and must match to the character, padding included.
        if (c.text.find_first_of("*!") != std::string::npos)
            continue;
        char *t = nullptr;
        kiv_atom_long tl = 0;
        ASSERT_EQ(base64_encode(reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                kiv_atom_long(c.bytes.size()), &t, &tl), 0);
        EXPECT_EQ(std::string(t), c.text);
        EXPECT_EQ(tl, kiv_atom_long(c.text.size()) + 1);
        sysmem_freeptr(t);
    }
    unsigned char *data = nullptr;
    kiv_atom_long dlen = 0;
    char *t = nullptr;
    // A null input with a nonzero length gives -2, in contrast to the unreadable characters above,
    // which return 0 with fewer bytes.
    EXPECT_EQ(base64_decode_oneline(nullptr, 4, &data, &dlen), -2);
    EXPECT_EQ(base64_encode(nullptr, 4, &t, &dlen), -2);
}

} // namespace
