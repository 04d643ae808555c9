#pragma once

#include "EngineListener.h"
#include "EngineSettings.h"
#include "SoundProfile.h"

#include <cstdint>
#include <vector>

namespace tamberlo
{

/** The signal-processing core: detection, matching, MIDI scheduling, gate, compressor and telemetry.
    A plain object used only on the audio thread; all storage is sized in prepare(). */
class TriggerEngine
{
public:
    TriggerEngine() = default;

    void prepare (double newSampleRate, int newNumChannels);
    void reset();
    void process (const float* const* inputs, float* const* outputs, int numChannelsInCall,
                  const float* sidechain, int numSamples, EngineListener& listener);

    // Written by the processor between process calls.
    EngineSettings settings;
    LearnMode learnMode = LearnMode::off;
    int32_t testNoteVelocity = -1;
    SoundProfile targetProfile, bleedProfile;
    float learnedMin = 100.0f, learnedMax = -100.0f;

    // Configuration, set by prepare(); the construction values are those of 48 kHz.
    double sampleRate = 48000.0;
    int32_t numChannels = 2;
    int32_t rateFactor = 1;
    int32_t fftSize = 512;
    int32_t preOnsetSamples = 32;
    int32_t delaySamples = 768;
    int32_t samplesPerFrame = 64;

    static int32_t rateFactorFor (double sampleRate) noexcept;

private:
    int64_t sampleCounter = 0;

    std::vector<std::vector<float>> channelDelays;
    int64_t delayMask = 0;
};

} // namespace tamberlo
