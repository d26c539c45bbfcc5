#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

/** Stored impulse responses that guard a model's sound against unnoticed changes
    (an optimisation must not alter it). Run the tests with DALVUNE_GOLDEN=1 to
    rewrite them after an intended change, and say why in the commit.

    They are compared bit for bit. A build for another platform, whose maths library
    may round a sine or a power differently, sets DALVUNE_GOLDEN_TOLERANCE (1e-6 is
    what such builds have needed). */
namespace GoldenRender
{
inline float tolerance()
{
    const char* text = std::getenv ("DALVUNE_GOLDEN_TOLERANCE");
    return text != nullptr ? (float) std::atof (text) : 0.0f;
}

inline juce::File fileFor (const juce::String& name)
{
    return juce::File (DALVUNE_GOLDEN_DIR).getChildFile (name + ".f32");
}

inline void check (const juce::String& name, const std::vector<float>& left, const std::vector<float>& right)
{
    const auto file = fileFor (name);

    if (const char* regenerate = std::getenv ("DALVUNE_GOLDEN"); regenerate != nullptr && juce::String (regenerate) == "1")
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) left.size());
        for (const auto* channel : { &left, &right })
            for (auto s : *channel)
                out.writeFloat (s);

        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())) << file.getFullPathName();
        return;
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored)) << "no golden render " << file.getFullPathName()
                                               << ": run the tests with DALVUNE_GOLDEN=1 to write it";

    juce::MemoryInputStream in (stored, false);
    const int length = in.readInt();
    ASSERT_EQ ((size_t) length, left.size()) << name;

    float worst = 0.0f;
    int worstIndex = -1;

    for (int c = 0; c < 2; ++c)
    {
        const auto& channel = c == 0 ? left : right;

        for (int i = 0; i < length; ++i)
        {
            const float difference = std::abs (in.readFloat() - channel[(size_t) i]);

            if (difference > worst)
            {
                worst = difference;
                worstIndex = c * length + i;
            }
        }
    }

    if (worst > tolerance())
    {
        const auto failed = juce::File (DALVUNE_TEST_OUTPUT_DIR).getChildFile ("fail-" + name + ".txt");
        failed.getParentDirectory().createDirectory();
        juce::String text;
        for (size_t i = 0; i < left.size(); ++i)
            text << juce::String (left[i], 9) << " " << juce::String (right[i], 9) << "\n";
        failed.replaceWithText (text);
    }

    EXPECT_LE (worst, tolerance()) << name << ": the sound changed (largest difference at sample " << worstIndex
                                   << "; the new render is in test-output)";
}
} // namespace GoldenRender
