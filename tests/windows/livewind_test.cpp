// Device windows ("livewind") without a display: the layout divided by the
// platform scale, the scale factor the host may give as 0, below 0 or NaN,
// the window vocabulary, "close", and "iterate" over the list while its
// callbacks free and make device windows.
#include "livewind_test_util.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace livetest;

TEST(DeviceLayout, TheRectanglesDividedByThePlatformScale)
{
    // Two rectangles of x, y, width and height. The first result adds their origins and takes the
    // second's size: 100 + 0, 50 + 40, 400 x 200. The second result is the negated second origin
    // with the first's size: 0, -40, 400 x 300.
    const kiv_int32 rects[8] = {100, 50, 400, 300, 0, 40, 400, 200};
    // The ninth output is 1 when there is a zoom to apply and 0 when not. The zoom is the scale
    // factor over the platform scale, so 3 at 2 gives 1.5.
    const struct {
        double scalefactor, s;
        int out[9];
        double zoom;
    } cases[] = {
        {1, 1, {100, 90, 400, 200, 0, -40, 400, 300, 1}, 1},
        {2, 2, {50, 45, 200, 100, 0, -20, 200, 150, 1}, 1},
        {3, 2, {50, 45, 200, 100, 0, -20, 200, 150, 1}, 1.5},
        // no scale factor yet, or one the view would refuse: no zoom
        {0, 1, {100, 90, 400, 200, 0, -40, 400, 300, 0}, 0},
        {-2, 1, {100, 90, 400, 200, 0, -40, 400, 300, 0}, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2, {50, 45, 200, 100, 0, -20, 200, 150, 0}, 0},
        {std::numeric_limits<double>::infinity(), 1, {100, 90, 400, 200, 0, -40, 400, 300, 0}, 0},
    };
    for (const auto &c : cases) {
        int out[9] = {};
        // Starts at a value no case expects, so an expected 0 must have been written by the call.
        double zoom = -1;
        kiv_windows_test_device_layout_of(rects, c.scalefactor, c.s, out, &zoom);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(out[i], c.out[i]) << c.scalefactor << " at " << c.s << ", value " << i;
        EXPECT_EQ(zoom, c.zoom) << c.scalefactor << " at " << c.s;
    }
    // a scale of 3: the smallest whole-pixel rectangles that hold the thirds
    int out[9] = {};
    double zoom = 0;
    // Near edges round down and far edges round up. Across, 100/3 to 500/3 becomes 33 to 167,
    // which is 134 wide; down, 90/3 to 290/3 becomes 30 to 97, which is 67 high. In the second
    // rectangle -40/3 to 260/3 becomes -14 to 87, which is 101 high.
    kiv_windows_test_device_layout_of(rects, 3, 3, out, &zoom);
    EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{33, 30, 134, 67, 0, -14, 134, 101}));
    EXPECT_EQ(zoom, 1);
}

TEST_F(LiveWind, OnlyAnObjectMakesOne)
{
    // Creation with no argument fails with null and, as the count below shows, leaves nothing in
    // the list of device windows.
    EXPECT_EQ(object_new_typed(S("nobox"), S("livewind"), 0, nullptr), nullptr);
    kiv_atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(object_new_typed(S("nobox"), S("livewind"), 1, &a), nullptr);
    EXPECT_EQ(kiv_windows_test_livewind_count(), 0);
}

TEST_F(LiveWind, DeviceRectsPlaceTheComponentAndItsWindowVocabulary)
{
    Assoc *view = make_assoc();
    view->windowrect[0] = 0;
    view->windowrect[1] = 0;
    view->windowrect[2] = 320;
    view->windowrect[3] = 240;
    double got[4] = {};
    EXPECT_EQ(object_attr_getdouble_array(view, S("windowrect"), 4, got), 4);
    EXPECT_EQ(got[2], 320);
    void *w = make_livewind(view);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(kiv_windows_test_livewind_count(), 1);
    double r[4] = {};
    // The method answers -1 when it has filled the four values and 0 when it is given no array.
    EXPECT_EQ(call<kiv_atom_long>(w, "getrect", r), -1);
    EXPECT_EQ(r[2], 320) << "the size of the view's window rectangle";
    EXPECT_EQ(r[3], 240);
    // The cast is needed because call builds the function type from its arguments, and a bare
    // nullptr would not give a double pointer.
    EXPECT_EQ(call<kiv_atom_long>(w, "getrect", static_cast<double *>(nullptr)), 0);
    EXPECT_EQ(call<void *>(w, "getassoc"), view);
    EXPECT_EQ(call<void *>(w, "getwind"), w);
    EXPECT_EQ(object_attr_getobj(w, S("assoc")), view);

    // With no peer the platform scale is 1, so the sums show undivided: x is 100 + 0, y is 50 +
    // 40, and the size is the second rectangle's.
    set_rects(w, {100, 50, 400, 300, 0, 40, 400, 200});
    call<kiv_atom_long>(w, "getrect", r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{100, 90, 400, 200}));

    // -3.5 tells the rounding rules apart: halves upward gives -3, while away from zero would give
    // -4.
    const double to[4] = {10.5, -3.5, 99.4, 20.6};
    EXPECT_EQ(call<kiv_atom_long>(w, "setrect", to), -1);
    call<kiv_atom_long>(w, "getrect", r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{11, -3, 99, 21})) << "halves upward";

    // The arguments must be written as doubles; integer literals would make call use a function
    // type with integer parameters.
    call<void *>(w, "scrollto", 12.0, 34.0);
    ASSERT_EQ(view->scrolls->size(), 1u);
    EXPECT_EQ(view->scrolls->front(), std::make_pair(12.0, 34.0));

    // Starts as its own address, which is not null, so the null below must have been written by
    // the method.
    void *peer = &peer;
    call<void *>(w, "getcomponentpeer", &peer);
    EXPECT_EQ(peer, nullptr) << "not on the desktop";
    EXPECT_EQ(call<void *>(w, "getsyswind"), nullptr);
    object_free(w);
    EXPECT_EQ(kiv_windows_test_livewind_count(), 0);
    object_free(view);
}

TEST_F(LiveWind, AScaleFactorThatIsNotPositiveAndFiniteIsIgnored)
{
    Assoc *view = make_assoc();
    // Written straight into the field, past assoc_setzoom, so zoomsets stays 0 until the device
    // window sets a zoom. The value is exact in binary, so it can be compared with ==.
    view->zoomfactor = 0.75f;
    void *w = make_livewind(view);
    set_rects(w, {100, 50, 400, 300, 0, 40, 400, 200});
    EXPECT_EQ(view->zoomfactor, 0.75f) << "no zoom until the host gives a scale";
    EXPECT_EQ(view->zoomsets, 0);

    // without a peer the platform scale is 1
    object_attr_setfloat(w, S("scalefactor"), 2.0f);
    EXPECT_EQ(object_attr_getfloat(w, S("scalefactor")), 2.0f);
    EXPECT_EQ(view->zoomfactor, 2.0f);
    // Taken after the good scale. Later passes may set 2 again, so the check below allows a higher
    // count.
    const int sets = view->zoomsets;
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        object_attr_setfloat(w, S("scalefactor"), bad);
        EXPECT_EQ(object_attr_getfloat(w, S("scalefactor")), 2.0f) << bad;
        EXPECT_EQ(view->zoomfactor, 2.0f) << bad;
    }
    EXPECT_GE(view->zoomsets, sets) << "the kept scale may be given again, never a refused one";
    // Shows that the bad values were stopped in the device window: had one reached the view,
    // assoc_setzoom would have counted it.
    EXPECT_EQ(view->refusedzooms, 0);
    object_free(w);
    object_free(view);
}

TEST_F(LiveWind, CloseAsksTheViewAndFreesNoDeviceWindow)
{
    Assoc *view = make_assoc();
    void *w = make_livewind(view);
    // Read while the object is surely alive; together with the pointer it identifies this very
    // object after "close".
    const uint64_t serial = object_serial(w);
    object_method(w, S("close"));
    EXPECT_EQ(view->closes, 1);
    EXPECT_TRUE(object_islive(w, serial));
    EXPECT_EQ(kiv_windows_test_livewind_count(), 1);
    object_free(w);
    object_free(view);
}

namespace {

// Both the script and the record of one iteration: the test sets what walker is to do, and walker
// fills in seen and made.
struct Walk {
    std::vector<void *> seen;   // the device windows the callback got
    int stopAt = -1;            // answers 1 at this call
    bool freeWhenStopping = false;
    void *freeNext = nullptr;   // freed at the first call
    void *made = nullptr;       // made at the first call
    Assoc *assocForNew = nullptr;
};

// The first argument must be the view of the device window w. The call is recorded before anything
// is freed or made, so seen holds each window the walk handed out, even one freed here.
kiv_atom_long walker(void *assoc, void *arg, void *w)
{
    auto *k = static_cast<Walk *>(arg);
    EXPECT_EQ(object_attr_getobj(w, S("assoc")), assoc);
    k->seen.push_back(w);
    // The size is already 1 during the first call, because w was pushed above.
    if (k->seen.size() == 1) {
        if (k->freeNext) {
            object_free(k->freeNext);
            k->freeNext = nullptr;
        }
        if (k->assocForNew)
            k->made = make_livewind(k->assocForNew);
    }
    // stopAt counts calls from 0. Its default of -1 matches no call, as seen holds at least one
    // entry here.
    if (int(k->seen.size()) - 1 == k->stopAt) {
        // w is gone after this, so nothing below may touch it; the answer 1 ends the walk.
        if (k->freeWhenStopping)
            object_free(w);
        return 1;
    }
    return 0;
}

// "iterate" takes a callback and a raw pointer, so it is called through its C type. The walk
// covers the whole list, whichever device window w it is asked of.
kiv_atom_long iterate(void *w, Walk &k)
{
    using Fn = kiv_atom_long (*)(void *, kiv_atom_long (*)(void *, void *, void *), void *);
    auto fn = reinterpret_cast<Fn>(object_getmethod(w, S("iterate")));
    return fn(w, walker, &k);
}

} // namespace

TEST_F(LiveWind, IterateStopsAtTheFirstNonZeroAnswer)
{
    Assoc *a = make_assoc(), *b = make_assoc(), *c = make_assoc();
    void *wa = make_livewind(a), *wb = make_livewind(b), *wc = make_livewind(c);

    Walk all;
    EXPECT_EQ(iterate(wa, all), 0);
    // The order is the order of creation.
    EXPECT_EQ(all.seen, (std::vector<void *>{wa, wb, wc}));

    Walk first;
    first.stopAt = 0;
    EXPECT_EQ(iterate(wa, first), 1);
    EXPECT_EQ(first.seen.size(), 1u) << "called only once";

    // the callback frees its own device window and stops: nothing freed is read
    Walk freeing;
    freeing.stopAt = 1;
    freeing.freeWhenStopping = true;
    EXPECT_EQ(iterate(wa, freeing), 1);
    EXPECT_EQ(freeing.seen, (std::vector<void *>{wa, wb}));
    // wb went inside the callback, which leaves wa and wc.
    EXPECT_EQ(kiv_windows_test_livewind_count(), 2);

    // one that frees a later one: that one is skipped; one that makes a new
    // one: no deadlock, and the walk goes over the copy taken before
    Walk skipping;
    skipping.freeNext = wc;
    skipping.assocForNew = b;
    EXPECT_EQ(iterate(wa, skipping), 0);
    // The first call frees wc and makes a new device window. Neither turns up in this walk: wc is
    // no longer alive, and the new one is not in the copy.
    EXPECT_EQ(skipping.seen, (std::vector<void *>{wa})) << "the freed one is skipped";
    ASSERT_NE(skipping.made, nullptr);
    // wa and the new one; wc is gone.
    EXPECT_EQ(kiv_windows_test_livewind_count(), 2);

    // A second walk takes a fresh copy and so reaches the one made during the last walk.
    Walk after;
    iterate(wa, after);
    EXPECT_EQ(after.seen, (std::vector<void *>{wa, skipping.made}));
    object_free(skipping.made);
    object_free(wa);
    object_free(a);
    object_free(b);
    object_free(c);
}

TEST_F(LiveWind, AViewFreedFirstIsNeitherCalledNorDetached)
{
    Assoc *a = make_assoc(), *b = make_assoc();
    void *wa = make_livewind(a), *wb = make_livewind(b);
    // The reverse of the usual order: wa now outlives its view, and the walk, "close" and the free
    // of wa must all do without it.
    object_free(a);
    Walk k;
    iterate(wb, k);
    EXPECT_EQ(k.seen, (std::vector<void *>{wb})) << "a device window whose view went is skipped";
    EXPECT_EQ(call<void *>(wa, "close"), nullptr);
    object_free(wa);
    object_free(wb);
    object_free(b);
}
