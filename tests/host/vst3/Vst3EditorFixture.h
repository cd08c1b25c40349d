#pragma once
// An instance of the built VST3 module with its editor's view created, as a
// host has it before it attaches the view to a window of its own.
#include "vst3/Vst3Instance.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <memory>

namespace vst3host
{
constexpr int editorWidth = 700;
constexpr int editorHeight = 400;

class Vst3EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (builtModule().factory(), nullptr) << builtModule().error();
        instance = std::make_unique<Instance> (*builtModule().factory());
        ASSERT_TRUE (instance->complete());
        view.object = instance->controller->createView (Vst::ViewType::kEditor);
        ASSERT_TRUE (view) << "createView (\"editor\") gave no view";
    }

    void TearDown() override
    {
        view.reset();
        instance.reset();
    }

    std::unique_ptr<Instance> instance;
    Ptr<IPlugView> view;
};
} // namespace vst3host
