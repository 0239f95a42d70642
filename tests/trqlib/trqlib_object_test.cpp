// The library's objects: classes in "torrel", plain calls and their argument
// limit, registration by name and by pointer, attachment and notification,
// names taken twice, interfaces by plain and typed call, typed wrappers, and
// the library object kept in a box object.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include "kiv_test_console.h"
#include "trqlib_test_util.h"

using namespace trqtest;

namespace {

class TrqObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside start() would only leave start(); this macro passes it on, so
        // SetUp stops and the test body is not run.
        ASSERT_NO_FATAL_FAILURE(start());
        post_setecho(0);
    }
};

kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a{};
    atom_setlong(&a, v);
    return a;
}

} // namespace

TEST_F(TrqObject, StartCallRegistersTheDescriptorClassesInTorrelOnce)
{
    // start() has already run by now, and a further call must still answer 0.
    EXPECT_EQ(trq_init(), 0);
    for (const char *name : {"trq_attr_offset", "trq_attr_offset_array", "trqtest_thing"}) {
        kiv_class *c = trq_class_findbyname(S(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(class_namespace(c), S("torrel")) << name;
        // The library's lookup and the kernel's must give the same class pointer, not two classes
        // with one name.
        EXPECT_EQ(class_getifloaded(S("torrel"), S(name)), c) << name;
    }
    EXPECT_EQ(class_getifloaded(S("nobox"), S("trqtest_thing")), nullptr);
    // the kernel's own creation by name finds them in "torrel"
    void *x = object_new_imp(S("torrel"), S("trqtest_thing"), S("made"), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(trq_object_classname(x), S("trqtest_thing"));
    EXPECT_EQ(static_cast<Thing *>(x)->label, S("made"));
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqObject, ResultCodesAreFourCharactersReadBigEndian)
{
    const struct {
        trq_err code;
        const char *text;
    } table[] = {{TRQ_ERR_GENERIC, "EROR"},       {TRQ_ERR_INVALID_PTR, "INVP"},   {TRQ_ERR_INVALID_OBJECT, "INOB"},
                 {TRQ_ERR_OUT_OF_MEMORY, "OMEM"}, {TRQ_ERR_DUPLICATE, "DUPL"}};
    for (const auto &row : table) {
        trq_err expected = 0;
        // Builds the code from its letters, first letter highest: "EROR" becomes 0x45524F52. The
        // cast to unsigned char keeps a character from being sign-extended.
        for (int i = 0; i < 4; i++)
            expected = (expected << 8) | static_cast<unsigned char>(row.text[i]);
        EXPECT_EQ(row.code, expected) << row.text;
    }
    EXPECT_EQ(trq_class_register(nullptr), TRQ_ERR_INVALID_PTR);
    kiv_class *again = trq_class_new("trqtest_thing", nullptr, nullptr, sizeof(Thing), KIV_A_CANT, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(trq_class_register(again), TRQ_ERR_DUPLICATE);
    // The refused class was not taken over by the library, so it is freed here.
    class_free(again);
}

TEST_F(TrqObject, PlainCallsTakeUpToEightArgumentsAndRefuseMore)
{
    Thing *x = new_thing();
    ASSERT_NE(x, nullptr);
    // W widens each number to a pointer-sized argument, which a variadic call needs because it
    // can't convert them itself. The sum of 1 to 8 is 36.
    void *r = trq_object_method_imp(x, S("sum8"), 8, W(1), W(2), W(3), W(4), W(5), W(6), W(7), W(8));
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 36);
    r = trq_object_method_imp(x, S("sum8"), 2, W(10), W(20)); // the rest arrive null
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 30);
    EXPECT_EQ(x->calls, 2);
    kivtest::ConsoleMark mark;
    r = trq_object_method_imp(x, S("sum8"), 9, W(1), W(2), W(3), W(4), W(5), W(6), W(7), W(8), W(9));
    EXPECT_EQ(reinterpret_cast<trq_err>(r), TRQ_ERR_GENERIC);
    // A negative count is refused in the same way as nine arguments, so the console message is
    // counted twice below.
    r = trq_object_method_imp(x, S("sum8"), -1);
    EXPECT_EQ(reinterpret_cast<trq_err>(r), TRQ_ERR_GENERIC);
    EXPECT_EQ(x->calls, 2); // refused: nothing was called
    EXPECT_EQ(mark.count("at most 8"), 2);
    // Creation has the same limit of eight, but answers a null object instead of a code.
    EXPECT_EQ(trq_object_new_imp(S("trqtest_thing"), 9, S("a"), 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(trq_object_new_imp(S("trqtest_nosuchclass"), 0), nullptr);
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqObject, GetmethodAnswersNullWhenAbsent)
{
    Thing *x = new_thing();
    ASSERT_NE(x, nullptr);
    // Compared with the function itself, so the lookup must return the registered method and no
    // stand-by wrapper.
    EXPECT_EQ(trq_object_getmethod(x, S("sum8")), M(detail::thing_sum8));
    EXPECT_EQ(trq_object_getmethod(x, S("nosuchmethod")), nullptr);
    EXPECT_EQ(trq_object_getmethod(nullptr, S("sum8")), nullptr);
    EXPECT_EQ(trq_object_classname(x), S("trqtest_thing"));
    EXPECT_EQ(trq_object_classname(nullptr), S(""));
    EXPECT_EQ(trq_object_free(x), 0);
    EXPECT_EQ(trq_object_free(nullptr), TRQ_ERR_INVALID_PTR);
}

TEST_F(TrqObject, RegisterFindAttachNotifyDetachFree)
{
    Thing *x = new_thing();
    Client *c = new_client();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(c, nullptr);
    kiv_symbol *name = S("trqtest_alpha");
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
    EXPECT_EQ(trq_object_findregisteredbyptr(x), nullptr);
    // "register" as a private method is the library's own function
    EXPECT_EQ(trq_object_method_imp(x, S("register"), 1, name), nullptr);
    // Registering the same object under the name it already has succeeds; the duplicate code is
    // kept for a different object.
    EXPECT_EQ(trq_object_register(x, name), 0); // again under the same name
    EXPECT_EQ(trq_object_findregistered(name), x);
    EXPECT_EQ(trq_object_findregisteredbyptr(x), name);
    // Attaching looks the name up and answers the object found there, which is why a null answer
    // later means that nothing is registered.
    EXPECT_EQ(trq_object_attach(name, c), x);
    int data = 7;
    EXPECT_EQ(trq_object_notify(x, S("ping"), &data), 0);
    ASSERT_EQ(c->heard->size(), 1u);
    const Heard &h = c->heard->at(0);
    EXPECT_EQ(h.name, name);
    EXPECT_EQ(h.message, S("ping"));
    EXPECT_EQ(h.sender, x);
    // The client gets the sender's own pointer. It refers to a local here, so it is only good
    // while this test runs.
    EXPECT_EQ(h.data, &data);
    EXPECT_EQ(trq_object_detach(name, c), 0);
    EXPECT_EQ(trq_object_notify(x, S("ping"), nullptr), 0);
    EXPECT_EQ(c->heard->size(), 1u); // detached: nothing more arrives
    EXPECT_EQ(trq_object_free(x), 0);
    // freeing unregistered it; the freed pointer is never read
    EXPECT_EQ(trq_object_findregisteredbyptr(x), nullptr);
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
    // A freed object gives the invalid-object code, while a null one gives the invalid-pointer
    // code. Callers can tell the two apart.
    EXPECT_EQ(trq_object_notify(x, S("ping"), nullptr), TRQ_ERR_INVALID_OBJECT);
    EXPECT_EQ(trq_object_register(x, name), TRQ_ERR_INVALID_OBJECT);
    EXPECT_EQ(trq_object_free(x), TRQ_ERR_INVALID_OBJECT);
    EXPECT_EQ(trq_object_attach(name, c), nullptr); // nothing is registered under it now
    EXPECT_EQ(trq_object_free(c), 0);
}

TEST_F(TrqObject, AttachedClientHearsTheRegisteredObjectBeingFreed)
{
    Thing *x = new_thing();
    Client *c = new_client();
    kiv_symbol *name = trq_symbol_unique();
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
    ASSERT_EQ(trq_object_register(x, name), 0);
    ASSERT_EQ(trq_object_attach(name, c), x);
    EXPECT_EQ(trq_object_free(x), 0);
    // Checked as fatal because back() on an empty vector is undefined.
    ASSERT_FALSE(c->heard->empty());
    // Only the last message is examined, so others may come before "free". The name is still
    // delivered with it.
    EXPECT_EQ(c->heard->back().message, S("free"));
    EXPECT_EQ(c->heard->back().name, name);
    EXPECT_EQ(trq_object_free(c), 0);
}

TEST_F(TrqObject, SecondRegisterOfANameAnswersDuplicateAndKeepsBoth)
{
    Thing *first = new_thing("first");
    Thing *second = new_thing("second");
    kiv_symbol *name = S("trqtest_beta");
    ASSERT_EQ(trq_object_register(first, name), 0);
    // The refusal must change neither side: the name stays with first, and second gets no name.
    EXPECT_EQ(trq_object_register(second, name), TRQ_ERR_DUPLICATE);
    EXPECT_EQ(trq_object_findregistered(name), first);
    // the second is alive, untouched and unregistered
    EXPECT_FALSE(object_isnogood(second));
    EXPECT_EQ(second->label, S("second"));
    EXPECT_EQ(trq_object_findregisteredbyptr(second), nullptr);
    EXPECT_EQ(trq_object_method_imp(second, S("sum8"), 1, W(5)), W(5));
    // once the first is gone the name can be had
    EXPECT_EQ(trq_object_unregister(first), 0);
    EXPECT_EQ(trq_object_register(second, name), 0);
    EXPECT_EQ(trq_object_findregistered(name), second);
    EXPECT_EQ(trq_object_free(first), 0);
    EXPECT_EQ(trq_object_free(second), 0);
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
}

TEST_F(TrqObject, RegisterRefusesMissingNamesAndObjects)
{
    Thing *x = new_thing();
    EXPECT_EQ(trq_object_register(x, nullptr), TRQ_ERR_INVALID_PTR);
    // An empty name is refused with the same code as a null one.
    EXPECT_EQ(trq_object_register(x, S("")), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_register(nullptr, S("trqtest_gamma")), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_findregisteredbyptr(x), nullptr);
    // a name registered in another name space is no library name
    ASSERT_EQ(object_register(S("nobox"), S("trqtest_nobox_name"), x), x);
    EXPECT_EQ(trq_object_findregisteredbyptr(x), nullptr);
    EXPECT_EQ(trq_object_findregistered(S("trqtest_nobox_name")), nullptr);
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqObject, InterfaceAnswersWhatTheClassLacksByPlainAndTypedCall)
{
    // The view adds its base of 100 to whatever "answer" receives, so 105 and 107 below can only
    // have come through the view.
    View *v = new_view(100);
    Host *h = new_host(v);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    h->own = 3;
    // the host's own method stays its own
    EXPECT_EQ(trq_object_method_imp(h, S("own"), 0), W(3));
    // plain: the kernel follows the interface
    EXPECT_EQ(trq_object_method_imp(h, S("answer"), 1, W(5)), W(105));
    // typed: the target is resolved first, and the typed wrapper answers one atom
    kiv_atom in = long_atom(7), rv{};
    EXPECT_EQ(trq_object_method_typed(h, S("answer"), 1, &in, &rv), 0);
    EXPECT_EQ(rv.type, KIV_A_LONG);
    EXPECT_EQ(atom_getlong(&rv), 107);
    // a message with atoms (code 67) reaches the view too
    kiv_atom args[2] = {long_atom(4), long_atom(9)};
    EXPECT_EQ(trq_object_method_typed(h, S("poke"), 2, args, nullptr), 0);
    // Fatal, so the read of element 1 below never goes past the end.
    ASSERT_EQ(v->poked->size(), 2u);
    EXPECT_EQ(atom_getlong(&v->poked->at(1)), 9);
    // without the interface object there is nobody to answer
    h->view = nullptr;
    kivtest::ConsoleMark mark;
    // The two kinds of call fail differently: a plain call has only its result and answers null,
    // while the typed one gives an error code and writes to the console.
    EXPECT_EQ(trq_object_method_imp(h, S("answer"), 1, W(5)), nullptr);
    EXPECT_EQ(trq_object_method_typed(h, S("answer"), 1, &in, &rv), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("doesn't understand \"answer\""));
    h->view = v;
    EXPECT_EQ(trq_object_free(h), 0);
    // The host is freed first, and the view still frees with 0 after it, so a host doesn't own the
    // object its interface points to.
    EXPECT_EQ(trq_object_free(v), 0);
}

TEST_F(TrqObject, WithTwoInterfacesTheFirstThatAnswersTakesTheMessage)
{
    Thing *t = new_thing();
    View *v = new_view(10);
    // The thing comes first and the view second; the two share no message used here, so each
    // result shows who replied.
    TwoFaced *x = new_twofaced(t, v);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(trq_object_method_imp(x, S("sum8"), 2, W(1), W(2)), W(3)); // the thing's
    EXPECT_EQ(t->calls, 1);
    EXPECT_EQ(trq_object_method_imp(x, S("answer"), 1, W(1)), W(11)); // the view's
    kiv_atom in = long_atom(2), rv{};
    EXPECT_EQ(trq_object_method_typed(x, S("answer"), 1, &in, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 12);
    // Attributes travel the same way as messages: depth skips the thing, which lacks it, and is
    // set on the view.
    EXPECT_EQ(trq_attr_setlong(x, S("depth"), 5), 0); // the view's attribute
    EXPECT_EQ(v->depth, 5);
    EXPECT_EQ(trq_attr_setlong(x, S("value"), 6), 0); // the thing's
    EXPECT_EQ(t->value, 6);
    // a message neither answers is refused by the first
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_object_method_typed(x, S("nosuchmethod"), 0, nullptr, &rv), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("doesn't understand \"nosuchmethod\""));
    EXPECT_EQ(trq_object_free(x), 0);
    EXPECT_EQ(trq_object_free(v), 0);
    EXPECT_EQ(trq_object_free(t), 0);
}

TEST_F(TrqObject, InterfaceOfAFreedObjectIsNeverReached)
{
    View *v = new_view(1);
    Host *h = new_host(v);
    // h->view now points to a freed object. The library has to notice this on every route below:
    // plain call, typed call and attribute.
    EXPECT_EQ(trq_object_free(v), 0);
    kiv_atom in = long_atom(1), rv{};
    EXPECT_EQ(trq_object_method_imp(h, S("answer"), 1, W(5)), nullptr);
    EXPECT_EQ(trq_object_method_typed(h, S("answer"), 1, &in, &rv), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_attr_getlong(h, S("depth")), 0);
    // Drops the stale pointer before the host itself is freed.
    h->view = nullptr;
    EXPECT_EQ(trq_object_free(h), 0);
}

TEST_F(TrqObject, InterfaceOffsetsOutsideTheInstanceAreRefused)
{
    kiv_class *c = trq_class_new("trqtest_unregistered", nullptr, nullptr, sizeof(Host), KIV_A_CANT, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(trq_class_addinterface(c, nullptr, 0, 0), TRQ_ERR_INVALID_PTR);
    // A pointer stored here would run past the end of the instance wherever pointers are wider
    // than 4 bytes.
    EXPECT_EQ(trq_class_addinterface(c, nullptr, sizeof(Host) - 4, 0), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_class_addinterface(nullptr, nullptr, offsetof(Host, view), 0), TRQ_ERR_INVALID_PTR);
    // The offset is good this time, so the nonzero last argument alone causes the refusal, with a
    // different code.
    EXPECT_EQ(trq_class_addinterface(c, nullptr, offsetof(Host, view), 1), TRQ_ERR_GENERIC);
    class_free(c);
}

TEST_F(TrqObject, TypedCallsAnswerCodes)
{
    Thing *x = new_thing();
    kiv_atom rv{};
    EXPECT_EQ(trq_object_method_typed(nullptr, S("sum8"), 0, nullptr, &rv), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_method_typed(x, nullptr, 0, nullptr, &rv), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_method_typed(x, S("nosuchmethod"), 0, nullptr, &rv), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_object_method_typed(x, S("sum8"), 0, nullptr, &rv), TRQ_ERR_GENERIC); // private, no wrapper
    // Proves that the private method was refused before being entered, not called and then
    // reported as failed.
    EXPECT_EQ(x->calls, 0);
    EXPECT_EQ(trq_object_free(x), 0);
    EXPECT_EQ(trq_object_method_typed(x, S("sum8"), 0, nullptr, &rv), TRQ_ERR_INVALID_OBJECT);
}

TEST_F(TrqObject, BoxObjectKeepsItsLibraryObject)
{
    Thing *box = new_thing("box");
    Thing *inner = new_thing("inner");
    EXPECT_EQ(kiv_trq_obex_trqob_get(box), nullptr);
    EXPECT_EQ(kiv_trq_obex_trqob_set(box, inner), 0);
    EXPECT_EQ(kiv_trq_obex_trqob_get(box), inner);
    // Setting null is the way to clear the link, and it counts as success.
    EXPECT_EQ(kiv_trq_obex_trqob_set(box, nullptr), 0);
    EXPECT_EQ(kiv_trq_obex_trqob_get(box), nullptr);
    EXPECT_EQ(kiv_trq_obex_trqob_set(box, inner), 0);
    EXPECT_EQ(trq_object_free(box), 0); // the box does not own it
    EXPECT_FALSE(object_isnogood(inner));
    EXPECT_EQ(kiv_trq_obex_trqob_get(box), nullptr);
    // Nothing can be stored for a box that has been freed; a null box gets the other code.
    EXPECT_EQ(kiv_trq_obex_trqob_set(box, inner), TRQ_ERR_INVALID_OBJECT);
    EXPECT_EQ(kiv_trq_obex_trqob_set(nullptr, inner), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_free(inner), 0);
}

TEST_F(TrqObject, AtomsAndMemory)
{
    kiv_atom a{};
    EXPECT_EQ(trq_atom_setlong(&a, 42), 0);
    EXPECT_EQ(trq_atom_getlong(&a), 42);
    EXPECT_EQ(trq_atom_setfloat(&a, 0.5), 0);
    EXPECT_DOUBLE_EQ(trq_atom_getfloat(&a), 0.5);
    EXPECT_EQ(trq_atom_setsym(&a, S("word")), 0);
    EXPECT_EQ(trq_atom_getsym(&a), S("word"));
    // The atom is given its own address, which is no object at all, so the call stores the pointer
    // without examining it.
    EXPECT_EQ(trq_atom_setobj(&a, &a), 0);
    EXPECT_EQ(trq_atom_getobj(&a), &a);
    EXPECT_EQ(trq_atom_setlong(nullptr, 1), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_atom_getsym(nullptr), S(""));
    // The baseline for the counts below. Nothing else may allocate between here and the last
    // comparison, or the balance would be off.
    const kiv_atom_long before = sysmem_blockcount();
    void *p = trq_getbytes(64);
    void *q = trq_newptr(1049 * sizeof(void *));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 64);
    EXPECT_EQ(sysmem_blockcount(), before + 2);
    // This pair needs the size handed back, while the pointer pair takes only the address.
    trq_freebytes(p, 64);
    trq_disposeptr(q);
    EXPECT_EQ(sysmem_blockcount(), before);
#ifndef NDEBUG
    // a debug build checks the size it is given back
    kivtest::ConsoleMark mark;
    // Asks for 16 bytes and gives back 32. The mismatch is reported, and the block is released all
    // the same, as the count shows.
    trq_freebytes(trq_getbytes(16), 32);
    EXPECT_TRUE(mark.has("trq_freebytes"));
    EXPECT_EQ(sysmem_blockcount(), before);
#endif
}
