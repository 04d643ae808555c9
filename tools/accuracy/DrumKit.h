#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace tamberlo::accuracy
{

/** The kit pieces the cases play. */
enum class Drum
{
    kick,
    snare,
    rackTom,
    floorTom,
    hiHat,
    crash,
    ride,
    count
};

constexpr int numDrums = (int) Drum::count;
constexpr int numLayers = 5; // softest to hardest, as the kit records them

const char* drumName (Drum drum);

/** One recorded stroke, mono, at the set's rate. Its first sample is the stroke's true start: the first one
    above -60 dB of its peak, found after resampling so the start is exact at every rate. */
struct OneShot
{
    std::vector<float> samples;
    float peak = 0.0f;
};

/** The velocity layers of a recorded acoustic kit, read with JUCE's readers and resampled with its
    Lagrange interpolator to the rate a case needs. */
class DrumKit
{
public:
    /** Where Debian's hydrogen-drumkits package puts the kit the set is built from. */
    static constexpr const char* defaultFolder = "/usr/share/hydrogen/data/drumkits/The Black Pearl 1.0";

    /** Throws std::runtime_error naming a missing or unreadable file. */
    DrumKit (const juce::File& folder, double sampleRate);

    const OneShot& layer (Drum drum, int layerIndex) const { return shots[(size_t) drum][(size_t) layerIndex]; }

    /** The layer a drummer's stroke of `velocity` (1-127) sounds like: five equal velocity ranges. */
    static int layerFor (int velocity);

    /** The kit's file for one layer, e.g. "PearlKick-Hardest.wav". */
    static juce::String fileName (Drum drum, int layerIndex);

    /** Resamples a whole one-shot; a stroke's start moves by no more than the interpolator's two samples. */
    static std::vector<float> resample (const std::vector<float>& input, double fromRate, double toRate);

    /** Cuts `audio` so that it starts at its first sample above -60 dB of its peak. */
    static OneShot trimToStart (std::vector<float> audio);

private:
    std::array<std::array<OneShot, numLayers>, numDrums> shots;
};

} // namespace tamberlo::accuracy
