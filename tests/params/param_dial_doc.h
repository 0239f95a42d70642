// Documents of "phub_dial" boxes loaded through the controller: the fixture
// makes the dial class first and runs the queued work after each test.
#pragma once

#include "../patcher/controller_test_util.h"

#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>

#include "param_dial.h"

namespace paramtest {

struct DialDocTest : ctest::ControllerTest {
    void SetUp() override
    {
        ctest::ControllerTest::SetUp();
        dial_class();
    }
    void TearDown() override
    {
        ctest::ControllerTest::TearDown();
        qelem_service();
    }
};

// The object of the box with this id in p, or null.
inline void *object_of(void *p, const char *id)
{
    void *b = jpatcher_getboxbyid(p, gensym(id));
    return b ? jbox_get_object(b) : nullptr;
}

} // namespace paramtest
