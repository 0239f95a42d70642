// Message stacks: one per thread, made and registered on first request, and
// always empty (nothing pushes nodes).
#include "flow_support.h"

#include <kiv/kiv_msgstack.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>

#include "kernel/flow/msgstack_private.h"

#include <thread>

using namespace flowtest;

TEST(MessageStacks, OnePerThreadAndEmpty)
{
    // These tests use no fixture, so each one makes sure the kernel is up before it touches
    // symbols or classes.
    kivtest::ensure_kernel();
    void *s = msg_stack_current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(msg_stack_current(), s);
    EXPECT_EQ(object_classname(s), S("msg_stack"));
    kiv_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, s), 0);
    EXPECT_EQ(ns, S("stack"));
    void *other = nullptr;
    // The join makes the thread's write to other visible here without a lock. The thread has ended
    // by then, so the pointer is only compared and never followed.
    std::thread([&] { other = msg_stack_current(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, s);
    EXPECT_EQ(msg_stack_depth(), 0);
    Rec *x = make_rec(1);
    EXPECT_EQ(msg_stack_hasobject(x), 0);
    EXPECT_EQ(object_method(s, S("getstackbase")), nullptr);
    EXPECT_EQ(object_method(s, S("getstacktop")), nullptr);
    EXPECT_NE(S("__MSG_STACK_CURRENT__")->thing, nullptr);
    freeobject(x);
}

TEST(MessageStacks, NodeAttributesDescribeTheMessage)
{
    kivtest::ensure_kernel();
    kiv_class *nc = class_findbyname(S("nobox"), S("msg_stack_node"));
    ASSERT_NE(nc, nullptr);
    // Nothing pushes nodes, so one is allocated by hand and its fields are filled in directly.
    auto *n = static_cast<msg_stack_node *>(object_alloc(nc));
    Rec *src = make_rec(1);
    EXPECT_EQ(object_attr_getsym(n, S("classsym")), S("<none>"));
    EXPECT_EQ(object_attr_getsym(n, S("patchersym")), S("<none>"));
    EXPECT_EQ(object_attr_getsym(n, S("senderclasssym")), S(""));
    // The attributes follow the fields when read: classsym comes from dstclass, senderclasssym
    // from the class of source, and messagesym from selector.
    n->source = src;
    n->dstclass = object_class(src);
    n->selector = S("foo");
    EXPECT_EQ(object_attr_getsym(n, S("classsym")), S("flowtest_all"));
    EXPECT_EQ(object_attr_getsym(n, S("messagesym")), S("foo"));
    EXPECT_EQ(object_attr_getsym(n, S("senderclasssym")), S("flowtest_all"));
    // The field and its attribute have different names: watchpoint is read as "breakpoint".
    n->watchpoint = 3;
    EXPECT_EQ(object_attr_getlong(n, S("breakpoint")), 3);
    EXPECT_EQ(object_method(n, S("getsize")), reinterpret_cast<void *>(1));
    EXPECT_EQ(object_method(n, S("getindex"), nullptr), n);
    EXPECT_EQ(object_method(n, S("getsrc")), src);
    // The node is freed before src, because its source field still points there.
    freeobject(n);
    freeobject(src);
}
