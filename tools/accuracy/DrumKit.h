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
const char* drumName (Drum drum);

/** The recorded kits of Debian's hydrogen-drumkits package that the set is built from. */
enum class KitName
{
    blackPearl, // "The Black Pearl 1.0": Pearl drums, Sabian and Paiste cymbals; five layers, mono WAV
    pacific,    // "BJA_Pacific": a Pacific kit; eight layers for drums (three to six for cymbals), stereo AIFF
    millo,      // "Millo_MultiLayered3": a studio-recorded acoustic set; three to seven layers, mono FLAC
};

const char* kitFolderName (KitName kit);

/** One recorded stroke, mono, at the set's rate. Its first sample is the stroke's true start: the first one
    above -60 dB of its peak and above its recording's floor (see DrumKit::recordingFloor()), found after
    resampling so the start is exact at every rate. */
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
    /** Where Debian's hydrogen-drumkits package puts its kits. */
    static constexpr const char* defaultFolder = "/usr/share/hydrogen/data/drumkits";

    /** Reads `kit` from its folder inside `drumkitsFolder`; throws std::runtime_error naming a missing or
        unreadable file. */
    DrumKit (const juce::File& drumkitsFolder, KitName kit, double sampleRate);

    /** The layer a drummer's stroke of `velocity` (1-127) sounds like: the kit's layers share the range equally. */
    const OneShot& strokeFor (Drum drum, int velocity) const;

    /** The kit's files for one drum, softest first. */
    static juce::StringArray layerFiles (KitName kit, Drum drum);

    /** Resamples a whole one-shot; a stroke's start moves by no more than the interpolator's two samples. */
    static std::vector<float> resample (const std::vector<float>& input, double fromRate, double toRate);

    /** The largest sample of the drift a kit's recordings carry before their strokes (0 for a kit cut at -60 dB
        of each layer's peak alone). A quiet layer's drift may lie within 60 dB of its peak, and is not its stroke. */
    static float recordingFloor (KitName kit);

    /** Cuts `audio` so that it starts at its first sample above -60 dB of its peak and above twice `floor`. */
    static OneShot trimToStart (std::vector<float> audio, float floor = 0.0f);

private:
    std::array<std::vector<OneShot>, numDrums> layers;
};

} // namespace tamberlo::accuracy
