#pragma once
#include <gtest/gtest.h>

#include "core/common/errors.h"

namespace kova::test {

// The refusal a call ends with; a call that does not refuse fails the test.
template <typename F>
Refusal refusal_of(F&& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.refusal();
    }
    ADD_FAILURE() << "expected a refusal";
    return {};
}

}  // namespace kova::test
