#pragma once
#include <gtest/gtest.h>

#include "ui/shell/scripted_dialogs.h"

namespace kova::test {

// Installs ScriptedDialogs for the scope; a question asked without a queued answer fails the test.
class StrictDialogs : public ui::ScopedScriptedDialogs {
public:
    StrictDialogs() {
        (*this)->on_unexpected = [](const QString& line) { ADD_FAILURE() << line.toStdString(); };
    }
};

}  // namespace kova::test
