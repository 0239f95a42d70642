// The engine's class set-up in a process of its own: every class-init in its
// order, each registering its own classes and none of a later one, and a
// second set-up running none of them again.
#include <gtest/gtest.h>

#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_context.h"
#include "kiv_test_env.h"

namespace {

// Each class-init's classes, in the order the set-up runs them (the window
// with its implementation, the readback with the framebuffer object).
const std::vector<std::vector<std::string>> &order()
{
    static const std::vector<std::vector<std::string>> o = {
        {"trq_gl_info_sketch"},
        {"trq_gl_texture_sketch"},
        {"trq_gl_context_view_sketch"},
        {"trq_gl_window_sketch", "trq_gl_window_impl_sketch"},
        {"trq_gl_readback_sketch", "trq_gl_fbo_sketch"},
        {"trq_gl_scenegraph_sketch"},
        {"trq_gl_camera_sketch"},
        {"trq_gl_render_sketch"},
        {"trq_gl_text_sketch"},
    };
    return o;
}

// Which of those classes are registered now, in list order.
std::vector<std::string> registered()
{
    std::vector<std::string> out;
    for (const auto &step : order())
        for (const std::string &n : step)
            if (trq_class_findbyname(gensym(n.c_str())))
                out.push_back(n);
    return out;
}

struct Seen {
    std::string step;
    std::vector<std::string> registered;
};

std::vector<Seen> &seen()
{
    static std::vector<Seen> s;
    return s;
}

void watch(const char *classname)
{
    seen().push_back({classname, registered()});
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &n : v)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

// The whole check, in a fresh process: 0 when it holds, else what differed
// on stderr.
int fresh_setup()
{
    kivtest::ensure_kernel();
    if (trq_init() != 0)
        return 2;
    if (!registered().empty()) {
        std::fprintf(stderr, "not fresh: %s\n", joined(registered()).c_str());
        return 3;
    }
    trq_gl_classes_set_watch(&watch);
    trq_gl_classes_init();
    int bad = 0;
    std::vector<std::string> expected;
    if (seen().size() != order().size()) {
        std::fprintf(stderr, "%zu class-inits told, %zu expected\n", seen().size(), order().size());
        bad = 1;
    }
    for (size_t i = 0; i < order().size() && i < seen().size(); i++) {
        for (const std::string &n : order()[i])
            expected.push_back(n);
        if (seen()[i].step != order()[i][0]) {
            std::fprintf(stderr, "step %zu: %s, expected %s\n", i, seen()[i].step.c_str(), order()[i][0].c_str());
            bad = 1;
        }
        if (seen()[i].registered != expected) {
            std::fprintf(stderr, "after %s: [%s], expected [%s]\n", seen()[i].step.c_str(),
                         joined(seen()[i].registered).c_str(), joined(expected).c_str());
            bad = 1;
        }
    }
    trq_gl_classes_init();
    if (seen().size() != order().size()) {
        std::fprintf(stderr, "a second set-up ran %zu class-inits again\n", seen().size() - order().size());
        bad = 1;
    }
    trq_gl_classes_set_watch(nullptr);
    std::fflush(stderr);
    return bad;
}

} // namespace

TEST(GlClasses, EveryClassInitRunsOnceInItsOrderRegisteringItsOwnClassesOnly)
{
    // re-run in a process of its own: another test may have set the classes up
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(fresh_setup()), ::testing::ExitedWithCode(0), "");
}
