#include "accuracy/DrumKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo::accuracy;

// The set's ground truth is the first sample of each one-shot, so resampling must not move an abrupt stroke's
// start (a snare sample starts at full level on its first sample) nor ring ahead of it.
TEST (AccuracyMaterial, anAbruptStrokeStartsWhereItShouldAtEveryRate)
{
    constexpr int silentSamples = 100;
    std::vector<float> stroke (silentSamples, 0.0f);
    for (int i = 0; i < 2000; ++i)
        stroke.push_back (0.8f * std::exp (-i / 300.0f) * std::sin (0.3f * (float) i + 1.0f));

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto resampled = DrumKit::resample (stroke, 44100.0, rate);
        const auto trimmed = DrumKit::trimToStart (resampled);
        const auto start = (double) (resampled.size() - trimmed.samples.size());
        const auto expected = silentSamples * rate / 44100.0;
        EXPECT_NEAR (start, expected, 2.0) << rate;
        EXPECT_GT (std::abs (trimmed.samples.front()), trimmed.peak * 0.001f) << rate;
    }
}

// A quiet layer of a 16-bit recording may open with its recording's drift, within 60 dB of the layer's peak,
// before the stick lands: the stroke starts where it rises out of that floor, not on the drift.
TEST (AccuracyMaterial, aQuietLayersDriftBeforeItsStrokeIsNotItsStart)
{
    constexpr int driftSamples = 115;
    constexpr float floor = 11.0f / 32768.0f;
    std::vector<float> layer;
    for (int i = 0; i < driftSamples; ++i)
        layer.push_back (floor * std::sin (0.05f * (float) i));
    for (int i = 0; i < 2000; ++i)
        layer.push_back (0.05f * std::exp (-i / 300.0f) * std::sin (0.3f * (float) i + 1.0f));

    EXPECT_LT (layer.size() - DrumKit::trimToStart (layer).samples.size(), (size_t) driftSamples);
    EXPECT_EQ (layer.size() - DrumKit::trimToStart (layer, floor).samples.size(), (size_t) driftSamples);
}

// Every kit the set is built from must open with every layer it lists (a misspelt or missing layer, or a format
// the build cannot read, would only show when the set is next rebuilt), and the softest and loudest strokes must
// sound different layers.
TEST (AccuracyMaterial, everyKitOpensWithEveryLayerItLists)
{
    for (auto kitName : { KitName::blackPearl, KitName::pacific, KitName::millo })
    {
        const DrumKit kit (juce::File (DrumKit::defaultFolder), kitName, 48000.0);
        for (int d = 0; d < numDrums; ++d)
        {
            const auto drum = (Drum) d;
            EXPECT_GE (DrumKit::layerFiles (kitName, drum).size(), 3) << kitFolderName (kitName) << " " << drumName (drum);
            const auto& softest = kit.strokeFor (drum, 1);
            EXPECT_GT (softest.samples.size(), 1000u) << kitFolderName (kitName) << " " << drumName (drum);
            EXPECT_NE (&softest, &kit.strokeFor (drum, 127)) << kitFolderName (kitName) << " " << drumName (drum);
        }
    }
}
