#pragma once

#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"

#include <functional>
#include <memory>

namespace qrvn::test {

// A freshly opened window's controls with one PDF tool page's list over them, its unlock
// prompt answered from the test's passwords.
struct ToolPage
{
    explicit ToolPage(const std::function<ToolList::Layout(ControlModel&)>& layout)
        : controls(ControlModel::createMainWindow()), list(*controls, layout(*controls), prompt)
    {
    }

    std::unique_ptr<ControlModel> controls;
    ScriptedPasswordPrompt prompt;
    ToolList list;
};

}  // namespace qrvn::test
