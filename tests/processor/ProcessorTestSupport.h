#pragma once

#include "processor/TamberloProcessor.h"

#include <vector>

namespace tamberlo::test
{

/** Sets a parameter by ID to a value in its own units, as a host or the editor would. */
inline void setParameter (TamberloProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (TamberloProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** Runs one block of silence (or of the given samples) through the processor. */
inline juce::MidiBuffer processSilence (TamberloProcessor& p, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return midi;
}

/** A profile whose every band sums to value × count, as if `count` identical hits had been learned. */
inline SoundProfile uniformProfile (float meanValue, int count)
{
    SoundProfile profile;
    for (auto& s : profile.sum)
        s = meanValue * (float) count;
    profile.count = count;
    return profile;
}

/** Gives the engine a learned state, as if hits had been learned; the next block publishes it. */
inline void setLearnedState (TamberloProcessor& p, const SoundProfile& target, const SoundProfile& bleed,
                             float learnedMin, float learnedMax)
{
    p.engine.targetProfile = target;
    p.engine.bleedProfile = bleed;
    p.engine.learnedMin = learnedMin;
    p.engine.learnedMax = learnedMax;
}

inline juce::MemoryBlock saveState (TamberloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Wraps XML text in the framework's binary state layout: magic, length, text, zero byte. */
inline juce::MemoryBlock stateBlob (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xml.toRawUTF8();
    const auto length = (int) xml.getNumBytesAsUTF8();
    out.writeInt (length);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    out.flush();
    return block;
}

} // namespace tamberlo::test
