#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "helpers/Platform.h"
#include <gtest/gtest.h>

namespace testhelpers
{

/** The font the project installs (Debian's fonts-dejavu-core) and the face
    JUCE picks from it for default sans-serif text. */
inline constexpr const char* projectFontFolder = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* projectSansFace = "DejaVu Sans";

/** Sets JUCE's GUI up on first use and keeps it for the whole run: JUCE's
    GUI singletons are not meant to be torn down and built again inside one
    process. Call it before creating any component.

    JUCE is told to scan only the project's font folder, so text is drawn
    with the same face whatever other fonts a machine has. */
inline void ensureGui()
{
    static auto* gui = []
    {
        setEnvironment ("JUCE_FONT_PATH", projectFontFolder);
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    juce::ignoreUnused (gui);
}

/** Succeeds when default text is drawn with the project's font. Text tests
    assert it, so a missing font fails them instead of letting them pass
    on an empty picture. */
inline ::testing::AssertionResult projectFontIsUsed()
{
    ensureGui();
    const auto face = juce::Font (12.0f).getTypefacePtr();

    if (face == nullptr || face->getName() != projectSansFace)
        return ::testing::AssertionFailure()
               << "default text is not drawn with " << projectSansFace << " from " << projectFontFolder
               << " (resolved to \"" << (face == nullptr ? juce::String() : face->getName()) << "\"); "
               << "install fonts-dejavu-core";

    if (juce::Font (12.0f).getStringWidthFloat ("M") <= 0.0f)
        return ::testing::AssertionFailure() << projectSansFace << " has no glyphs";

    return ::testing::AssertionSuccess();
}

/** Stops a test that places text drawn with the project's font unless that
    font draws it: on Windows, where GDI picks the faces, the test is skipped
    (the editor is checked there by opening and painting it in a host);
    elsewhere a missing font fails it. */
#if defined(_WIN32)
 #define REQUIRE_PROJECT_FONT() \
     GTEST_SKIP() << "places text drawn with " << testhelpers::projectSansFace << "; GDI picks the faces on Windows"
#else
 #define REQUIRE_PROJECT_FONT() ASSERT_TRUE (testhelpers::projectFontIsUsed())
#endif

/** Paints a component and its children into a new image of its size, the
    way the editor appears on screen. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

} // namespace testhelpers
