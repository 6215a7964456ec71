#pragma once

// Editing windows inside the program's shell, in process: the stores of the editor-core tests,
// scripted prompts that fail the test on any question not expected, and every window still open
// at the end cancelled.
#include "EditorCoreFixture.h"
#include "ScriptedPrompts.h"

#include "QVEEditingFrame.h"
#include "QVEEditingWindows.h"

namespace qova::test {

class EditingWindowsInProgramTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        m_prompts = std::make_shared<ScriptedPrompts>();
        PromptService::install(m_prompts);
    }
    void TearDown() override
    {
        for (QVEEditingFrame *frame : QVEEditingWindows::shared().openWindows())
            frame->abortEditing();
        EXPECT_TRUE(m_prompts->allAnswered());
        PromptService::install(nullptr);
        EditorCoreTest::TearDown();
    }

    std::shared_ptr<ScriptedPrompts> m_prompts;
};

} // namespace qova::test
