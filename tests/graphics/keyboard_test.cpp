// Key codes, key press characters and modifier bits between the toolkit and
// the interface, and the cursor kinds' toolkit types.
#include <gtest/gtest.h>

#include "input_test_util.h"

#include <string>
#include <vector>

namespace {

// A code of 0 counts as an unknown key name and is reported together with that name. The check is
// EXPECT and not ASSERT because a function that returns a value can't use the ASSERT macros; the 0
// is still returned, so the caller's own comparisons run on it as well.
int tk(const char *name)
{
    const int code = kiv_graphics_test_toolkit_keycode(name);
    EXPECT_NE(code, 0) << name;
    return code;
}

// Passes the flag on without the zero check that tk makes, so a flag of 0 shows only in the
// comparisons that use it.
int mod(const char *name)
{
    return kiv_graphics_test_toolkit_modifier(name);
}

// One key under both its names. The toolkit's name is a std::string because special_keys() builds
// some of the names at run time.
struct KeyCase {
    std::string toolkit;
    kiv_int32 code;
};

// The special keys of the interface, each with the toolkit's name for it.
std::vector<KeyCase> special_keys()
{
    // The codes fall by one per key in this order, from -2 down to -16, and the loops below carry
    // on from there.
    std::vector<KeyCase> keys = {
        {"spaceKey", -2},     {"escapeKey", -3}, {"returnKey", -4},  {"tabKey", -5},      {"deleteKey", -6},
        {"backspaceKey", -7}, {"insertKey", -8}, {"upKey", -9},      {"downKey", -10},    {"leftKey", -11},
        {"rightKey", -12},    {"pageUpKey", -13}, {"pageDownKey", -14}, {"homeKey", -15}, {"endKey", -16},
    };
    // F1 gets -17 and F16 gets -32, so the digits can start at -33.
    for (int i = 1; i <= 16; i++)
        keys.push_back({"F" + std::to_string(i) + "Key", -16 - i});
    // Digit 0 gets -33 and digit 9 gets -42.
    for (int i = 0; i <= 9; i++)
        keys.push_back({"numberPad" + std::to_string(i), -33 - i});
    // The run jumps from -49 to -51. numberPadDelete is not listed, because it comes in as the
    // plain delete key and would fail a check that goes both ways; it has a test of its own.
    keys.insert(keys.end(), {{"numberPadAdd", -43},       {"numberPadSubtract", -44}, {"numberPadMultiply", -45},
                             {"numberPadDivide", -46},    {"numberPadSeparator", -47},
                             {"numberPadDecimalPoint", -48}, {"numberPadEquals", -49},  {"playKey", -51},
                             {"stopKey", -52},            {"fastForwardKey", -53},    {"rewindKey", -54}});
    return keys;
}

TEST(KeyCodes, SpecialKeysBothWays)
{
    for (const KeyCase &k : special_keys()) {
        // The toolkit's numbers are looked up by name and never written down here, so the test
        // fixes only the interface's side of each pair.
        const int code = tk(k.toolkit.c_str());
        EXPECT_EQ(jkeyboard_translatekeycode(code), k.code) << k.toolkit;
        EXPECT_EQ(jkeyboard_keycodetotoolkit(k.code), code) << k.toolkit;
    }
}

// The table spans -2 to -54, so -1 and -55 in the last loop are the nearest codes outside each
// end.
TEST(KeyCodes, LettersAndOtherCodes)
{
    // Capital letters come in as small ones; digits, signs and small letters pass through as they
    // are.
    EXPECT_EQ(jkeyboard_translatekeycode('A'), 'a');
    EXPECT_EQ(jkeyboard_translatekeycode('Z'), 'z');
    EXPECT_EQ(jkeyboard_translatekeycode('a'), 'a');
    EXPECT_EQ(jkeyboard_translatekeycode('5'), '5');
    EXPECT_EQ(jkeyboard_translatekeycode('+'), '+');
    // F16 is the last function key with a code of its own, so F17 keeps the toolkit's number.
    const int f17 = tk("F17Key");
    EXPECT_EQ(jkeyboard_translatekeycode(f17), f17);
    // letters of either case go back unchanged, as do codes outside the table
    for (kiv_int32 c : {kiv_int32('a'), kiv_int32('A'), kiv_int32('z'), kiv_int32('5'), -1, -55, 0})
        EXPECT_EQ(jkeyboard_keycodetotoolkit(c), c) << c;
}

TEST(KeyCodes, NumberPadDeleteArrivesAsDelete)
{
    // Two toolkit keys share one interface code on the way in, but the way back keeps two codes
    // apart. A number-pad delete sent in and back therefore ends as deleteKey.
    EXPECT_EQ(jkeyboard_translatekeycode(tk("numberPadDelete")), KIV_KEY_DELETE);
    EXPECT_EQ(jkeyboard_keycodetotoolkit(KIV_KEY_NUMPAD_DELETE), tk("numberPadDelete"));
    EXPECT_EQ(jkeyboard_keycodetotoolkit(KIV_KEY_DELETE), tk("deleteKey"));
}

TEST(KeyPress, SpecialCharacters)
{
    // The expected characters are fixed per key. F1 and F12 stand for the two ends of a run of
    // function keys that all share 16.
    const struct {
        const char *key;
        kiv_int32 character;
    } cases[] = {{"leftKey", 28},     {"rightKey", 29},   {"upKey", 30}, {"downKey", 31}, {"pageUpKey", 11},
                 {"pageDownKey", 12}, {"homeKey", 1},     {"endKey", 4}, {"deleteKey", 127}, {"F1Key", 16},
                 {"F12Key", 16}};
    for (const auto &c : cases) {
        // The 'x' is a decoy for the text argument: the result has to come from the key alone.
        EXPECT_EQ(jkeyboard_translatekeypress(tk(c.key), 0, 'x'), c.character) << c.key;
        // The characters that stand for special keys give no text, so the answer is 0.
        EXPECT_EQ(jkeyboard_keypresstext(c.character), 0) << c.key;
    }
    // F13 and ordinary keys carry their text character
    EXPECT_EQ(jkeyboard_translatekeypress(tk("F13Key"), 0, 'q'), 'q');
    EXPECT_EQ(jkeyboard_translatekeypress('a', 0, 'a'), 'a');
    EXPECT_EQ(jkeyboard_keypresstext('a'), 'a');
    // Being below 32 is not enough to lose the text: 3, the character of ctrl-C, stays 3, while 1
    // and 4 give 0 above.
    EXPECT_EQ(jkeyboard_keypresstext(3), 3);
}

TEST(KeyPress, ControlCharacters)
{
    const int ctrl = mod("ctrlModifier"), alt = mod("altModifier"), shift = mod("shiftModifier");
    // The control character is the capital letter's code less 64: 'C' is 67, which gives 3. Shift
    // makes no difference to it.
    EXPECT_EQ(jkeyboard_translatekeypress('c', ctrl, 3), 3);
    EXPECT_EQ(jkeyboard_translatekeypress('C', ctrl | shift, 3), 3);
    EXPECT_EQ(jkeyboard_translatekeypress('a', ctrl, 1), 1);
    // Here the text argument is the plain sign, so the result must be worked out from the key: '['
    // is 91 and gives 27, '@' is 64 and gives 0, '_' is 95 and gives 31.
    EXPECT_EQ(jkeyboard_translatekeypress('[', ctrl, '['), 27);
    EXPECT_EQ(jkeyboard_translatekeypress('@', ctrl, '@'), 0);
    EXPECT_EQ(jkeyboard_translatekeypress('_', ctrl, '_'), 31);
    // with alt too, or with a key outside the control range: the plain character
    EXPECT_EQ(jkeyboard_translatekeypress('c', ctrl | alt, 'c'), 'c');
    // '5' (53) lies below '@' and '{' (123) lies above the small letters, so ctrl leaves both
    // alone.
    EXPECT_EQ(jkeyboard_translatekeypress('5', ctrl, '5'), '5');
    EXPECT_EQ(jkeyboard_translatekeypress('{', ctrl, '{'), '{');
}

TEST(Modifiers, ToInterfaceBits)
{
    const int shift = mod("shiftModifier"), ctrl = mod("ctrlModifier"), alt = mod("altModifier");
    const int left = mod("leftButtonModifier"), right = mod("rightButtonModifier"),
              middle = mod("middleButtonModifier");
    // Shift is 2 and the left button 16, which makes 18.
    EXPECT_EQ(jkeyboard_translatemodifiers(shift | left, 0), 18);
    // One toolkit flag sets two interface bits: ctrl gives 1 and 4, and the right button gives 32
    // and 128.
    EXPECT_EQ(jkeyboard_translatemodifiers(ctrl, 0), 5);
    EXPECT_EQ(jkeyboard_translatemodifiers(right, 0), 160);
    EXPECT_EQ(jkeyboard_translatemodifiers(alt | middle, 0), 8 | 64);
    // The second argument adds 512 when it is not zero; the -7 below shows that a negative value
    // counts too.
    EXPECT_EQ(jkeyboard_translatemodifiers(0, 1), 512);
    EXPECT_EQ(jkeyboard_translatemodifiers(shift, -7), 2 | 512);
    EXPECT_EQ(jkeyboard_translatemodifiers(kiv::graphics::kToolkitCapsLock, 0), 256);
    // the popup-click flag of the toolkit is the right button here
    EXPECT_EQ(jkeyboard_translatemodifiers(mod("popupMenuClickModifier"), 0), 160);
}

TEST(Modifiers, BackToTheToolkit)
{
    const int shift = mod("shiftModifier"), ctrl = mod("ctrlModifier"), alt = mod("altModifier");
    const int left = mod("leftButtonModifier"), right = mod("rightButtonModifier"),
              middle = mod("middleButtonModifier");
    EXPECT_EQ(jkeyboard_modifierstotoolkit(2), shift);
    // Either of the two ctrl bits is enough on its own to give the toolkit's flag, and the same
    // holds for the two right-button bits, 32 and 128.
    EXPECT_EQ(jkeyboard_modifierstotoolkit(1), ctrl);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(4), ctrl);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(8), alt);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(16 | 32 | 64), left | right | middle);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(128), right);
    // 256 and 512 have no counterpart on the way back. They drop out without disturbing the other
    // bits, as the combined case shows.
    EXPECT_EQ(jkeyboard_modifierstotoolkit(256), 0);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(512), 0);
    EXPECT_EQ(jkeyboard_modifierstotoolkit(256 | 512 | 2), shift);
    // every combination of keys and buttons survives the round trip
    const int all[] = {shift, ctrl, alt, left, right, middle};
    // Bit b of m picks all[b], so the 64 values cover each subset of the six flags: m = 5 sets
    // bits 0 and 2 and gives shift | alt.
    for (int m = 0; m < 64; m++) {
        int flags = 0;
        for (int b = 0; b < 6; b++)
            if (m & (1 << b))
                flags |= all[b];
        // The 1 adds the 512 bit on the way out, which has to vanish again for the flags to match.
        EXPECT_EQ(jkeyboard_modifierstotoolkit(jkeyboard_translatemodifiers(flags, 1)), flags) << flags;
    }
}

TEST(Modifiers, CurrentFollowTheToolkitsState)
{
    const int shift = mod("shiftModifier"), ctrl = mod("ctrlModifier");
    const int left = mod("leftButtonModifier"), right = mod("rightButtonModifier");
    // The setter returns the earlier state, which is put back at the end because the state
    // outlives this test. The checks between are EXPECT, so a failure doesn't skip that step.
    const int before = kiv_graphics_test_set_toolkit_modifiers(shift | left);
    // caps lock is the keyboard's own state: left out here
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & ~KIV_MOD_CAPSLOCK, 18);
    kiv_graphics_test_set_toolkit_modifiers(ctrl);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & ~KIV_MOD_CAPSLOCK, 5);
    kiv_graphics_test_set_toolkit_modifiers(right);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & ~KIV_MOD_CAPSLOCK, 160);
    kiv_graphics_test_set_toolkit_modifiers(before);
}

TEST(Modifiers, NoCapsLockWithoutADisplay)
{
    // With a display open, the real keyboard's caps lock could show in the result, and the exact 0
    // below would depend on the machine.
    if (kiv::graphics::toolkit_has_display())
        GTEST_SKIP() << "a display is open";
    const int before = kiv_graphics_test_set_toolkit_modifiers(0);
    // No mask here, unlike the test above: the caps lock bit itself must be clear.
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0);
    kiv_graphics_test_set_toolkit_modifiers(before);
}

TEST(CursorKinds, ToolkitTypes)
{
    // The position in this array is the interface's cursor kind, so the order matters: index 0 is
    // NoCursor and index 18 the bottom right corner. The loop's bound has to match the last index.
    const char *types[] = {"NoCursor",
                           "NormalCursor",
                           "WaitCursor",
                           "IBeamCursor",
                           "CrosshairCursor",
                           "CopyingCursor",
                           "PointingHandCursor",
                           "DraggingHandCursor",
                           "LeftRightResizeCursor",
                           "UpDownResizeCursor",
                           "UpDownLeftRightResizeCursor",
                           "TopEdgeResizeCursor",
                           "BottomEdgeResizeCursor",
                           "LeftEdgeResizeCursor",
                           "RightEdgeResizeCursor",
                           "TopLeftCornerResizeCursor",
                           "TopRightCornerResizeCursor",
                           "BottomLeftCornerResizeCursor",
                           "BottomRightCornerResizeCursor"};
    for (kiv_int32 kind = 0; kind <= 18; kind++)
        EXPECT_EQ(jmouse_cursortype(kind), kiv_graphics_test_cursor_type(types[kind])) << kind;
    // Kinds outside 0 to 18 fall back to the normal arrow. 19 is the first one past the end, and
    // the negative values check the lower side.
    const int arrow = kiv_graphics_test_cursor_type("NormalCursor");
    for (kiv_int32 kind : {99, 19, -1, -1000})
        EXPECT_EQ(jmouse_cursortype(kind), arrow) << kind;
    EXPECT_EQ(jmouse_cursortype(0), kiv_graphics_test_cursor_type("NoCursor"));
}

} // namespace
