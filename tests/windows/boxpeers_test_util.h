// Helpers of the box companions' tests (also used with a display): a box
// object that records "boxscreenrectchanged" and "boxvisibilitychanged"
// (or has neither method), and the console's lines since a mark.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/graphics_testing.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "ui/boxpeers/boxpeers_testing.h"

#include <string>
#include <vector>

namespace boxtest {

struct Call {
    std::string what;
    void *view;
    // -1 for a "boxscreenrectchanged" call, which has no such argument.
    kiv_atom_long visible;
};

struct Box {
    kiv_object ob;
    // Owned: created in make_box, since the classes have no constructor, and deleted by box_free.
    std::vector<Call> *calls;
};

inline void *box_rect(Box *x, void *view)
{
    x->calls->push_back({"boxscreenrectchanged", view, -1});
    return nullptr;
}

inline void *box_visibility(Box *x, void *view, kiv_atom_long visible)
{
    x->calls->push_back({"boxvisibilitychanged", view, visible});
    return nullptr;
}

inline void box_free(Box *x)
{
    delete x->calls;
}

// A box object with both methods (listening) or with neither.
inline Box *make_box(bool listening)
{
    // Both classes are built on the first call, whatever its argument, and kept for the process,
    // so each name is registered once.
    static kiv_class *with = [] {
        kiv_class *k = class_new("boxtest_listening", nullptr, kmeth(box_free), sizeof(Box), nullptr, 0);
        class_addmethod(k, kmeth(box_rect), "boxscreenrectchanged", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(box_visibility), "boxvisibilitychanged", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    static kiv_class *without = [] {
        kiv_class *k = class_new("boxtest_deaf", nullptr, kmeth(box_free), sizeof(Box), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *b = static_cast<Box *>(object_alloc(listening ? with : without));
    b->calls = new std::vector<Call>;
    return b;
}

inline std::vector<std::string> lines_since(kiv_atom_long mark)
{
    std::vector<std::string> out;
    // One buffer serves all the lines; emplace_back copies the text up to its terminator.
    std::vector<char> text(4096);
    for (kiv_atom_long i = mark; i < console_lines_count(); i++) {
        kiv_console_line rec{};
        // A line that cannot be fetched is skipped, so the result may be shorter than the count
        // suggests.
        if (console_lines_get(i, &rec, text.data(), text.size()) == 0)
            out.emplace_back(text.data());
    }
    return out;
}

inline size_t count(const Box *b, const std::string &what)
{
    size_t n = 0;
    for (const Call &c : *b->calls)
        n += c.what == what;
    return n;
}

} // namespace boxtest
