// The clipboard's data types against a fake system clipboard: the bits for
// each kind of text and a bitmap, the text kinds, the search in a handle, the
// answer cache (read once while nothing changes, read again after the
// program's own copy), plain data in and out, an old text patcher pasted, and
// the receiver's support information landing on the clipboard.
#include "controller_test_util.h"

#include "patcher/clipboard.h"
#include "patcher/clipboard_seams.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_receiver.h>

#include <cstring>

using ctest::S;

namespace {

// An in-memory clipboard whose fields the tests set and read directly. Only text() counts a read,
// so a test can tell an answer worked out anew from a cached one.
struct FakeClipboard final : kiv::patcher::SystemClipboard {
    std::string held;
    bool has_text = false, bitmap = false;
    uint64_t change = 7; // moves only when the test says so
    int reads = 0;
    bool text(std::string &out) override
    {
        reads++;
        if (has_text)
            out = held;
        return has_text;
    }
    // Leaves the change number alone, so a copy made through here can't be noticed by that number.
    // A null text empties the clipboard of text; the bitmap flag stays as it was.
    void settext(const char *t, size_t n) override
    {
        held.assign(t ? t : "", t ? n : 0);
        has_text = t != nullptr;
    }
    bool image(kiv_jsurface **out) override
    {
        // Without a place for the surface, only whether a bitmap is held is answered and nothing
        // is created. A surface handed out is the caller's to destroy.
        if (out)
            *out = bitmap ? jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4) : nullptr;
        return bitmap;
    }
    bool changenumber(uint64_t &out) override
    {
        out = change;
        return true;
    }
};

// The zero byte is copied too, so "abcabc" takes 7 bytes. The caller frees the handle.
kiv_handle handle_of(const char *t)
{
    kiv_handle h = sysmem_newhandle(kiv_atom_long(std::strlen(t) + 1));
    std::memcpy(h->data, t, std::strlen(t) + 1);
    return h;
}

// The fake is in place before the clipboard object is made and is withdrawn only after that object
// is freed, since it dies with the fixture.
struct ClipboardTest : ctest::ControllerTest {
    FakeClipboard fake;
    void *clip = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        kiv::patcher::set_system_clipboard(&fake);
        clip = object_new(S("nobox"), S("clipboard"));
        ASSERT_NE(clip, nullptr);
    }
    void TearDown() override
    {
        freeobject(clip);
        kiv::patcher::set_system_clipboard(nullptr);
        ControllerTest::TearDown();
    }
    kiv_atom_long ask(const char *m, kiv_atom_long arg = 0)
    {
        // The answer comes back as a pointer; going through the signed integer type keeps -1 as
        // -1. An argument left out arrives as a null pointer.
        return kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, S(m), reinterpret_cast<void *>(arg))));
    }
    // Acts as a copy made by another program: it moves the change number, so answers cached
    // earlier no longer hold. A null text means no text at all.
    void put(const char *text, bool bitmap = false)
    {
        fake.has_text = text != nullptr;
        fake.held = text ? text : "";
        fake.bitmap = bitmap;
        fake.change++;
    }
};

const char *const kOld = "\n\n  #N vpatcher 10 10 200 200; #P newex 10 10 40 196617 + 1; "
                         "#P newex 10 60 40 196617 + 2; #P connect 0 0 1 0; #P pop;";

TEST_F(ClipboardTest, BitsAndKindsOfWhatItHolds)
{
    struct Row {
        const char *text;
        bool bitmap;
        kiv_atom_long bits, kind;
    };
    // The bits add up: text 1, old text patcher 2, patcher dictionary 4, bitmap 8, attributes 16.
    // A bitmap beside plain words gives 1 + 8 = 9, while the kind looks at the text alone and
    // stays 256.
    const Row rows[] = {
        {nullptr, false, 0, 0},
        {"plain words", false, 1, 256},
        {kOld, false, 3, 2},
        {" kiv v2; #P newex 1 1 1 1 + 1;", false, 3, 2},
        {"  { \"patcher\" : { \"boxes\" : [ ] } }", false, 5, 4},
        {"{ \"attributes\" : { \"bgcolor\" : [ 1, 1, 1, 1 ] } }", false, 17, 16},
        {"{ boxes, attributes unquoted }", false, 1, 256},
        {"plain words", true, 9, 256},
        {nullptr, true, 8, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(none)");
        put(r.text, r.bitmap);
        EXPECT_EQ(ask("datatypes"), r.bits);
        // The answer is 1 for a held type, not the mask itself: bits 17 asked with 16 give 1.
        for (kiv_atom_long mask : {1, 2, 4, 8, 16})
            EXPECT_EQ(ask("hasdatatype", mask), (r.bits & mask) ? 1 : 0) << mask;
        if (r.text) {
            kiv_handle h = handle_of(r.text);
            EXPECT_EQ(clipboard_text_kind(h), r.kind);
            sysmem_freehandle(h);
        }
    }
    // the search in a handle
    kiv_handle h = handle_of("abcabc");
    EXPECT_EQ(text_handle_find("bc", h, 0), 1);
    // The search starts at the offset but answers from the start of the text: from 2 the match at
    // 1 is passed over and 4 is found.
    EXPECT_EQ(text_handle_find("bc", h, 2), 4);
    EXPECT_EQ(text_handle_find("bc", h, 5), -1);
    EXPECT_EQ(text_handle_find("x", h, 0), -1);
    EXPECT_EQ(text_handle_find("bc", nullptr, 0), -1);
    h->data[3] = 0; // the text ends at its zero byte
    EXPECT_EQ(text_handle_find("bc", h, 2), -1);
    sysmem_freehandle(h);
}

TEST_F(ClipboardTest, AnswersAreCachedUntilTheClipboardOrTheProgramWrites)
{
    put("plain words");
    fake.reads = 0;
    EXPECT_EQ(ask("datatypes"), 1);
    EXPECT_EQ(ask("datatypes"), 1);
    EXPECT_EQ(fake.reads, 1);
    // the program's own copy: read again though the change number stays
    const char *copy = "#P newex 1 1 1 1 + 1;";
    // The length leaves out the zero byte, and the null type stands for plain text.
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(
                  object_method(clip, S("setdata"), reinterpret_cast<void *>(std::strlen(copy)), nullptr,
                                const_cast<char *>(copy)))),
              0);
    EXPECT_EQ(ask("datatypes"), 3);
    EXPECT_EQ(fake.reads, 2);
    // a bitmap type is refused and changes nothing
    const uint64_t writes = clipboard_writecount_seam();
    // Type 8 is the bitmap. The write count must stay put here, or the next question would read
    // the clipboard again.
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(
                  object_method(clip, S("setdata"), reinterpret_cast<void *>(5), reinterpret_cast<void *>(8),
                                const_cast<char *>("hello")))),
              -1);
    EXPECT_EQ(fake.held, copy);
    EXPECT_EQ(clipboard_writecount_seam(), writes);
    EXPECT_EQ(ask("datatypes"), 3);
    EXPECT_EQ(fake.reads, 2);
    // plain data out: the text with its zero byte; the bitmap as a surface
    kiv_handle h = sysmem_newhandle(0);
    // The handle starts with no bytes and is filled by the call, so its data is looked at only
    // afterwards.
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, S("getdata"), h, nullptr))), 0);
    EXPECT_STREQ(h->data, copy);
    sysmem_freehandle(h);
    kiv_jsurface *s = nullptr;
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, S("getimage"), &s))), -1);
    put("x", true);
    // With the bitmap type, the same method takes the address of a surface pointer in place of a
    // handle.
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, S("getdata"), &s,
                                                                         reinterpret_cast<void *>(8)))),
              0);
    ASSERT_NE(s, nullptr);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(ask("getimage"), 0);
    EXPECT_EQ(ask("clear"), 0);
    // "clear" answers 0 yet leaves the system clipboard's text as it was.
    EXPECT_EQ(fake.held, "x");
}

TEST_F(ClipboardTest, AnOldTextPatcherPastes)
{
    load({});
    put(kOld);
    ASSERT_EQ(send("paste", {}), 0);
    // Two "newex" entries make two boxes, and the single "connect" makes the one cord.
    EXPECT_EQ(dtest::ids_in_order(p).size(), 2u);
    EXPECT_EQ(dtest::line_count(p), 1);
}

TEST_F(ClipboardTest, SupportInformationLandsOnTheClipboard)
{
    supportinfo_make();
    // Emptied first, so what is found below can only come from the message.
    fake.held.clear();
    typedmess(gensym("kiv")->thing, S("copysupportinfotoclipboard"), 0, nullptr);
    EXPECT_NE(fake.held.find("\"pollthrottle\""), std::string::npos);
    EXPECT_EQ(fake.held.front(), '{');
}

} // namespace
