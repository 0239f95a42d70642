// Box text read into atoms: the words a box text is read from quickly (plain
// words, numbers of up to 18 digits) read as the reader called word by word
// reads them.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Exact = std::vector<std::pair<int, uint64_t>>;

// Pairs each type with the raw 64 bits of the value, so that floats have to match bit for bit and
// a long can't pass for a float with the same bits.
Exact exact(kiv_atom_long n, const kiv_atom *av)
{
    Exact out;
    for (kiv_atom_long i = 0; i < n; i++) {
        uint64_t bits = 0;
        std::memcpy(&bits, &av[i].w, sizeof bits);
        out.emplace_back(av[i].type, bits);
    }
    return out;
}

// Reads the text in one call, in whichever mode readatom_setlegacy last set. The atoms are copied
// out before the buffer holding them is freed.
Exact whole(const std::string &text)
{
    kiv_atombuf *b = atombuf_new(0, nullptr);
    EXPECT_EQ(atombuf_text(&b, text.data(), kiv_atom_long(text.size())), 0);
    Exact out = b ? exact(atombuf_count(b), b->a_argv) : Exact{};
    atombuf_free(b);
    return out;
}

// The reference reading: the reader moves pos past one word per call and returns zero at the end
// of the text. The mode is chosen by the function called here, not by the setting.
Exact word_by_word(const std::string &text, bool legacy)
{
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    std::vector<kiv_atom> atoms;
    kiv_atom_long pos = 0;
    kiv_atom a;
    const kiv_atom_long len = kiv_atom_long(text.size());
    while (legacy ? readatom_legacy(word.data(), text.data(), &pos, len, &a, 0)
                  : readatom_flags(word.data(), text.data(), &pos, len, &a, 0))
        atoms.push_back(a);
    return exact(kiv_atom_long(atoms.size()), atoms.data());
}

} // namespace

TEST(BoxTextAtoms, NumbersAroundEighteenDigitsReadAsTheReaderReadsThem)
{
    // Eighteen nines are the longest number read the quick way. A digit in front makes nineteen,
    // which still fits in 64 bits.
    const std::string nines(18, '9');
    const std::string texts[] = {
        "+ 17",
        "- 17 -17 -0 0 00 007 -007 1 -1 9 -9",
        nines + " -" + nines + " 1" + nines + " -1" + nines,
        "123456789012345678 -123456789012345678 1234567890123456789 -1234567890123456789",
        "9223372036854775807 -9223372036854775808 9223372036854775808 -9223372036854775809",
        "000000000000000000000017 -000000000000000000000017",
        "1- 1-2 --1 -- - 12a a12 -a 1.5 -1.5 .5 -.5 . -. 1. 0x10 -0x10 1e3 -1e3 1e+3 1E-3",
        "*17 /2 !3 ~4 =5 <6 >7 &8 |9 %10 ^11 @12 #13 ?14 :15 'a' `b` [c] {d} (e)",
    };
    // Setting the mode returns the former one, which is put back afterwards so that later tests
    // are not affected.
    const int was = readatom_setlegacy(0);
    for (const bool legacy : {false, true}) {
        readatom_setlegacy(legacy ? 1 : 0);
        for (const std::string &t : texts)
            EXPECT_EQ(whole(t), word_by_word(t, legacy)) << (legacy ? "legacy: " : "") << t;
    }
    readatom_setlegacy(was);
    // and the plain reading gives what the words say
    const Exact plus17 = whole("+ 17 -" + nines);
    // Stops here on a wrong count, since the lines below index three atoms. A plus followed by a
    // blank is a symbol, not a sign.
    ASSERT_EQ(plus17.size(), 3u);
    EXPECT_EQ(plus17[0].first, KIV_A_SYM);
    EXPECT_EQ(plus17[1], (std::pair<int, uint64_t>{KIV_A_LONG, 17}));
    EXPECT_EQ(plus17[2], (std::pair<int, uint64_t>{KIV_A_LONG, uint64_t(-999999999999999999LL)}));
}
