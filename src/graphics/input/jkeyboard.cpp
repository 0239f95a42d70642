// Keys and modifiers: the fixed translations between the toolkit's key
// codes and modifier flags and the interface's, and the current modifiers
// with caps lock.
//
// The toolkit keeps caps lock to itself on this platform, so the state is
// read from the X server, but only once after each input event the toolkit
// delivers (a global mouse listener marks it stale): the modifiers then
// follow events, as the toolkit's own flags do, and a query between events
// costs no round trip.
#include "graphics/input/jinput_internal.h"
#include "platform/x11_keyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdlib>

using namespace kiv::graphics;

namespace {

// Converts key codes, key characters and modifier flags by table lookup and bit tests. One table
// serves key codes in both directions, while modifiers are tested flag by flag on the way in and
// go back through a short list. Caps lock travels as an extra bit that
// toolkit_modifiers_with_capslock must set or clear before jkeyboard_translatemodifiers reads it.
// Its cached state sits in a single listener object, made on the first query that finds a display;
// input events only mark it stale, and the next query does the read.
struct KeyEntry {
    int toolkit;
    kiv_int32 code;
};

// Every special key both ways, in interface order; the toolkit's codes are
// values of its library, so the table is made on first use.
const std::vector<KeyEntry> &key_table()
{
    static const std::vector<KeyEntry> table = [] {
        using K = juce::KeyPress;
        std::vector<KeyEntry> t = {
            {K::spaceKey, KIV_KEY_SPACE},       {K::escapeKey, KIV_KEY_ESCAPE},
            {K::returnKey, KIV_KEY_RETURN},     {K::tabKey, KIV_KEY_TAB},
            {K::deleteKey, KIV_KEY_DELETE},     {K::backspaceKey, KIV_KEY_BACKSPACE},
            {K::insertKey, KIV_KEY_INSERT},     {K::upKey, KIV_KEY_UP},
            {K::downKey, KIV_KEY_DOWN},         {K::leftKey, KIV_KEY_LEFT},
            {K::rightKey, KIV_KEY_RIGHT},       {K::pageUpKey, KIV_KEY_PAGEUP},
            {K::pageDownKey, KIV_KEY_PAGEDOWN}, {K::homeKey, KIV_KEY_HOME},
            {K::endKey, KIV_KEY_END},
        };
        const int f[16] = {K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,  K::F7Key,  K::F8Key,
                           K::F9Key,  K::F10Key, K::F11Key, K::F12Key, K::F13Key, K::F14Key, K::F15Key, K::F16Key};
        // Function keys and keypad digits count downwards from their first code: F3 is at i = 2
        // and gets KIV_KEY_F1 - 2, and keypad 7 gets KIV_KEY_NUMPAD0 - 7. Both arrays must
        // therefore stay in number order.
        for (int i = 0; i < 16; i++)
            t.push_back({f[i], KIV_KEY_F1 - i});
        const int pad[10] = {K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                             K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9};
        for (int i = 0; i < 10; i++)
            t.push_back({pad[i], KIV_KEY_NUMPAD0 - i});
        t.insert(t.end(), {{K::numberPadAdd, KIV_KEY_NUMPAD_ADD},
                           {K::numberPadSubtract, KIV_KEY_NUMPAD_SUBTRACT},
                           {K::numberPadMultiply, KIV_KEY_NUMPAD_MULTIPLY},
                           {K::numberPadDivide, KIV_KEY_NUMPAD_DIVIDE},
                           {K::numberPadSeparator, KIV_KEY_NUMPAD_SEPARATOR},
                           {K::numberPadDecimalPoint, KIV_KEY_NUMPAD_DECIMAL},
                           {K::numberPadEquals, KIV_KEY_NUMPAD_EQUALS},
                           {K::numberPadDelete, KIV_KEY_NUMPAD_DELETE},
                           {K::playKey, KIV_KEY_PLAY},
                           {K::stopKey, KIV_KEY_STOP},
                           {K::fastForwardKey, KIV_KEY_FASTFORWARD},
                           {K::rewindKey, KIV_KEY_REWIND}});
        return t;
    }();
    return table;
}

// The key press characters of special keys, 0 for other keys.
kiv_int32 special_character(int toolkitcode)
{
    using K = juce::KeyPress;
    const std::pair<int, kiv_int32> chars[] = {
        {K::leftKey, 28},  {K::rightKey, 29},    {K::upKey, 30},   {K::downKey, 31},
        {K::pageUpKey, 11}, {K::pageDownKey, 12}, {K::homeKey, 1},  {K::endKey, 4},
        {K::deleteKey, 127},
    };
    for (const auto &c : chars)
        if (c.first == toolkitcode)
            return c.second;
    const int f[12] = {K::F1Key, K::F2Key, K::F3Key, K::F4Key,  K::F5Key,  K::F6Key,
                       K::F7Key, K::F8Key, K::F9Key, K::F10Key, K::F11Key, K::F12Key};
    for (int k : f)
        if (k == toolkitcode)
            return 16;
    // Zero tells jkeyboard_translatekeypress to use the text character instead; F13 to F16, Tab
    // and Return end here.
    return 0;
}

// ---- caps lock ----

// Marks the caps-lock state stale on every mouse event the toolkit delivers
// to any component (and on the desktop's own polled moves).
class ModifierWatch final : public juce::MouseListener, private juce::DeletedAtShutdown {
public:
    static ModifierWatch *instance;
    bool stale = true;
    bool capslock = false;

    ModifierWatch() { juce::Desktop::getInstance().addGlobalMouseListener(this); }
    // The toolkit deletes this object at shutdown. Clearing instance keeps toolkit_input_seen from
    // writing to a deleted object.
    ~ModifierWatch() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        kiv::plat::x11_keyboard_close();
        instance = nullptr;
    }

    void mouseMove(const juce::MouseEvent &) override { stale = true; }
    void mouseEnter(const juce::MouseEvent &) override { stale = true; }
    void mouseExit(const juce::MouseEvent &) override { stale = true; }
    void mouseDown(const juce::MouseEvent &) override { stale = true; }
    void mouseDrag(const juce::MouseEvent &) override { stale = true; }
    void mouseUp(const juce::MouseEvent &) override { stale = true; }
    void mouseDoubleClick(const juce::MouseEvent &) override { stale = true; }
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override { stale = true; }
    void mouseMagnify(const juce::MouseEvent &, float) override { stale = true; }
};
ModifierWatch *ModifierWatch::instance = nullptr;

bool capslock_on()
{
    // This test comes first because making the watch and asking the X server both need a display;
    // without one caps lock counts as off.
    if (!toolkit_has_display())
        return false;
    ModifierWatch *w = ModifierWatch::instance;
    if (!w)
        w = ModifierWatch::instance = new ModifierWatch;
    // Between events the cached value is returned. Mouse listeners hear nothing of key presses, so
    // a press of the caps-lock key shows up only after toolkit_input_seen or the next mouse event.
    if (w->stale) {
        // the display the toolkit opened: DISPLAY, or the first local one
        const char *name = std::getenv("DISPLAY");
        w->capslock = kiv::plat::x11_capslock_on(name && *name ? name : ":0.0");
        w->stale = false;
    }
    return w->capslock;
}

} // namespace

namespace kiv::graphics {

KIV_EXPORT bool toolkit_has_display()
{
    // The message manager is tested first because Desktop::getInstance would create the desktop;
    // the order keeps a mere query from doing so when the toolkit is not running.
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
           !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

KIV_EXPORT kiv_int32 toolkit_modifiers_with_capslock(kiv_int32 rawflags)
{
    // The bit is cleared as well as set, so the result does not depend on what rawflags held
    // there: 5 becomes 133 with caps lock on and stays 5 with it off, and 133 comes back as 5.
    return capslock_on() ? rawflags | kToolkitCapsLock : rawflags & ~kToolkitCapsLock;
}

KIV_EXPORT void toolkit_input_seen()
{
    if (ModifierWatch::instance)
        ModifierWatch::instance->stale = true;
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT kiv_int32 jkeyboard_translatekeycode(kiv_int32 toolkitcode)
{
    if (toolkitcode >= 'A' && toolkitcode <= 'Z')
        return toolkitcode + 32;
    // The keypad delete entry is passed over so that the test below can map it to plain delete; it
    // stays in the table for jkeyboard_keycodetotoolkit, which still needs it.
    for (const KeyEntry &e : key_table())
        if (e.toolkit == toolkitcode && e.code != KIV_KEY_NUMPAD_DELETE)
            return e.code;
    if (toolkitcode == juce::KeyPress::numberPadDelete)
        return KIV_KEY_DELETE; // the toolkit reports it as delete
    return toolkitcode;
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_keycodetotoolkit(kiv_int32 code)
{
    // The table is searched only for codes up to KIV_KEY_SPACE. Higher codes, and lower ones the
    // table does not hold, are returned unchanged.
    if (code <= KIV_KEY_SPACE)
        for (const KeyEntry &e : key_table())
            if (e.code == code)
                return e.toolkit;
    return code;
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_translatekeypress(kiv_int32 toolkitcode, kiv_int32 toolkitmodifiers,
                                                            kiv_uint32 textcharacter)
{
    kiv_int32 c = special_character(toolkitcode);
    if (c == 0)
        c = kiv_int32(textcharacter);
    const juce::ModifierKeys mods(toolkitmodifiers);
    // Control replaces the character only when the key lands in 0 to 31: 'a' is 97, less 32 and 64
    // gives 1, and '[' gives 91 - 64 = 27. The digit '1', 49, gives -15 and keeps its character.
    if (mods.isCtrlDown() && !mods.isAltDown()) {
        kiv_int32 k = toolkitcode >= 'a' && toolkitcode <= 'z' ? toolkitcode - 32 : toolkitcode;
        k -= 64;
        if (k >= 0 && k <= 31)
            c = k;
    }
    return c;
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_translatemodifiers(kiv_int32 toolkitmodifiers, kiv_int32 flag)
{
    using M = juce::ModifierKeys;
    const M m(toolkitmodifiers);
    kiv_int32 bits = 0;
    // One toolkit flag sets two interface bits, and jkeyboard_modifierstotoolkit maps either back
    // to it, so changing only one direction would break the round trip. The right button and its
    // popup bit work the same way.
    if (m.isCtrlDown())
        bits |= KIV_MOD_COMMAND | KIV_MOD_CONTROL;
    if (m.isShiftDown())
        bits |= KIV_MOD_SHIFT;
    if (m.isAltDown())
        bits |= KIV_MOD_ALT;
    if (m.isLeftButtonDown())
        bits |= KIV_MOD_LEFTBUTTON;
    if (m.isRightButtonDown())
        bits |= KIV_MOD_RIGHTBUTTON | KIV_MOD_POPUP;
    if (m.isMiddleButtonDown())
        bits |= KIV_MOD_MIDDLEBUTTON;
    if (toolkitmodifiers & kToolkitCapsLock)
        bits |= KIV_MOD_CAPSLOCK;
    if (flag)
        bits |= KIV_MOD_CALLER;
    return bits;
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_modifierstotoolkit(kiv_int32 bits)
{
    using M = juce::ModifierKeys;
    static const std::array<std::pair<kiv_int32, int>, 8> kBack = {{
        {KIV_MOD_SHIFT, M::shiftModifier},
        {KIV_MOD_COMMAND, M::ctrlModifier},
        {KIV_MOD_CONTROL, M::ctrlModifier},
        {KIV_MOD_ALT, M::altModifier},
        {KIV_MOD_LEFTBUTTON, M::leftButtonModifier},
        {KIV_MOD_RIGHTBUTTON, M::rightButtonModifier},
        {KIV_MOD_MIDDLEBUTTON, M::middleButtonModifier},
        {KIV_MOD_POPUP, M::rightButtonModifier},
    }};
    int flags = 0;
    for (const auto &b : kBack)
        if (bits & b.first)
            flags |= b.second;
    return flags;
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_keypresstext(kiv_int32 character)
{
    // These are exactly the non-zero values special_character can return; the two lists must
    // change together, or a special key would be handed on with a text character.
    switch (character) {
    case 28: case 29: case 30: case 31: case 11: case 12: case 1: case 4: case 127: case 16:
        return 0;
    default:
        return character;
    }
}

extern "C" KIV_EXPORT kiv_int32 jkeyboard_getcurrentmodifiers(void)
{
    const kiv_int32 raw = juce::ModifierKeys::currentModifiers.getRawFlags();
    // The caps-lock bit has to be merged in before translation, which reads it from the flags it
    // is given. The second argument is 0, so the caller's bit is not set.
    return jkeyboard_translatemodifiers(toolkit_modifiers_with_capslock(raw), 0);
}
