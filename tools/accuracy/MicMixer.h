#pragma once

#include "Performance.h"

#include <cstdint>
#include <vector>

namespace tamberlo::accuracy
{

/** How one drum reaches a microphone that is not its own: later, darker and quieter. */
struct BleedPath
{
    float gainDb = -20.0f;
    int delaySamples = 0;
    float lowpassHz = 5000.0f;
};

/** Builds one microphone's recording from strokes of the recorded kit. */
class MicMixer
{
public:
    MicMixer (const DrumKit& kitToUse, double sampleRateToUse, int64_t lengthInSamples);

    /** The peak level a stroke of `velocity` reaches on its own close mic: -6 dBFS at 127, 0.3 dB less a step. */
    static float closeLevelDb (int velocity);

    /** The drum's strokes as its own close mic hears them: each starts on the sample nearest its time.
        Returns, for each of them, how many samples after its start it first rises above `noiseRmsDb` dBFS:
        until then the room noise hides it. */
    std::vector<int> addClose (const std::vector<Stroke>& strokes, Drum drum, float gainDb, Prng& random,
                               float noiseRmsDb);

    void addBleed (const std::vector<Stroke>& strokes, Drum drum, const BleedPath& path, Prng& random);

    /** Pink noise at `rmsDb` dBFS: the room and the preamp. */
    void addRoomNoise (float rmsDb, Prng& random);

    /** Mains hum at 50 Hz with its odd harmonics, the fundamental at `levelDb` dBFS peak. */
    void addHum (float levelDb, Prng& random);

    const std::vector<float>& getSamples() const { return samples; }

private:
    std::vector<int> addStrokes (std::vector<float>& target, const std::vector<Stroke>& strokes, Drum drum, float gainDb,
                                 int delaySamples, Prng& random, float noiseRmsDb) const;

    const DrumKit& kit;
    const double sampleRate;
    std::vector<float> samples;
};

} // namespace tamberlo::accuracy
