// The keyboard accelerators: a toolkit command manager whose command ids
// are the menu-item ids, rebuilt from every item with a shortcut. Letters
// go with Ctrl (plus Shift and Alt as the shortcut gives), Delete with
// Ctrl, function keys F1 to F35 as they are. A character that is not a
// letter is also bound with Shift added, since the X server reports the
// shifted character itself ('+' comes with Shift on a US layout).
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_post.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <new>

namespace kiv::menus {

namespace {

juce::ApplicationCommandManager *g_manager = nullptr; // destroyed by a quit task
void (*g_release)() = nullptr;

void destroy_at_quit(void *)
{
    if (g_release && g_manager)
        g_release();
    delete g_manager;
    g_manager = nullptr;
}

const int kFunctionKeys[] = {
    juce::KeyPress::F1Key,  juce::KeyPress::F2Key,  juce::KeyPress::F3Key,  juce::KeyPress::F4Key,
    juce::KeyPress::F5Key,  juce::KeyPress::F6Key,  juce::KeyPress::F7Key,  juce::KeyPress::F8Key,
    juce::KeyPress::F9Key,  juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key,
    juce::KeyPress::F13Key, juce::KeyPress::F14Key, juce::KeyPress::F15Key, juce::KeyPress::F16Key,
    juce::KeyPress::F17Key, juce::KeyPress::F18Key, juce::KeyPress::F19Key, juce::KeyPress::F20Key,
    juce::KeyPress::F21Key, juce::KeyPress::F22Key, juce::KeyPress::F23Key, juce::KeyPress::F24Key,
    juce::KeyPress::F25Key, juce::KeyPress::F26Key, juce::KeyPress::F27Key, juce::KeyPress::F28Key,
    juce::KeyPress::F29Key, juce::KeyPress::F30Key, juce::KeyPress::F31Key, juce::KeyPress::F32Key,
    juce::KeyPress::F33Key, juce::KeyPress::F34Key, juce::KeyPress::F35Key};

int modifiers_of(kiv_uint32 bits)
{
    int m = 0;
    if (bits & KIV_SHORTCUT_SHIFT)
        m |= juce::ModifierKeys::shiftModifier;
    if (bits & KIV_SHORTCUT_ALT)
        m |= juce::ModifierKeys::altModifier;
    if (bits & KIV_SHORTCUT_CONTROL)
        m |= juce::ModifierKeys::ctrlModifier;
    return m;
}

struct Entry {
    int id;
    kiv_jshortcut shortcut;
    kiv_symbol *name;
    bool hidden = false; // in no menu of the bar
};

} // namespace

// The key presses of a shortcut (none for a function key beyond F35).
std::vector<juce::KeyPress> keypresses_of(const kiv_jshortcut &s)
{
    std::vector<juce::KeyPress> out;
    if (s.kind == 0 || s.key == 0)
        return out;
    const int mods = modifiers_of(s.modifiers);
    if (s.kind == 2) {
        if (s.fkey >= 1 && s.fkey <= int(std::size(kFunctionKeys)))
            out.emplace_back(kFunctionKeys[s.fkey - 1], juce::ModifierKeys(mods), 0);
        return out;
    }
    const int ctrl = mods | juce::ModifierKeys::ctrlModifier;
    if (s.key == KIV_SHORTCUT_DELETE) {
        out.emplace_back(juce::KeyPress::deleteKey, juce::ModifierKeys(ctrl), 0);
    } else if (std::isalpha(s.key)) {
        out.emplace_back(std::tolower(s.key), juce::ModifierKeys(ctrl), 0);
    } else {
        out.emplace_back(int(s.key), juce::ModifierKeys(ctrl), 0);
        if (!(ctrl & juce::ModifierKeys::shiftModifier))
            out.emplace_back(int(s.key), juce::ModifierKeys(ctrl | juce::ModifierKeys::shiftModifier), 0);
    }
    return out;
}

juce::ApplicationCommandManager *accelerators()
{
    return g_manager;
}

void set_accelerators_release(void (*release)())
{
    g_release = release;
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT void jcommand_buildaccelerators(void)
{
    if (!ready())
        return;
    // the items with a shortcut, in id order
    std::vector<Entry> entries;
    hashtab_funall(
        tables().itembyid,
        [](void *e, void *arg) -> kiv_atom_long {
            auto *it = static_cast<kiv_jmenuitem *>(static_cast<kiv_hashtab_entry *>(e)->value);
            if (it && it->command)
                static_cast<std::vector<Entry> *>(arg)->push_back({it->id, it->shortcut, it->command->name});
            return 0;
        },
        &entries);
    // a key bound twice runs its first command: the items of the bar's menus
    // come first (a custom bar's Ctrl+S wins over the hidden File menu's)
    const std::vector<kiv_jmenu *> shown = menubar_menus();
    for (Entry &e : entries) {
        void *item = nullptr;
        hashtab_lookup(tables().itembyid, key_of(e.id), &item);
        kiv_jmenuitem *it = as_item(item);
        e.hidden = !it || std::find(shown.begin(), shown.end(), it->menu) == shown.end();
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.hidden != b.hidden ? b.hidden : a.id < b.id; });
    try {
        if (!g_manager) {
            g_manager = new juce::ApplicationCommandManager;
            quittask_install(destroy_at_quit, nullptr);
        }
        juce::ApplicationCommandManager &m = *g_manager;
        m.clearCommands();
        for (const Entry &e : entries) {
            juce::ApplicationCommandInfo info(e.id);
            info.shortName = is_empty(e.name) ? juce::String("command") : juce::String::fromUTF8(e.name->name);
            m.registerCommand(info);
        }
        juce::KeyPressMappingSet *keys = m.getKeyMappings();
        keys->clearAllKeyPresses();
        for (const Entry &e : entries)
            for (const juce::KeyPress &k : keypresses_of(e.shortcut))
                keys->addKeyPress(e.id, k);
    } catch (const std::bad_alloc &) {
        post("sysmem_newptr: unable to allocate block of size %d!\n", int(entries.size()));
    }
}

extern "C" KIV_EXPORT void *jcommand_getaccelerators(void)
{
    return g_manager;
}
