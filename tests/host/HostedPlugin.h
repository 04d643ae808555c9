#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tamberlo::host
{

/** The built bundle, loaded through JUCE's VST3 hosting exactly as a DAW loads it. */
juce::String bundlePath();
juce::PluginDescription describeBundle();
std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 48000.0, int blockSize = 512);

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name);

/** Sets a hosted parameter to a value in its own units, through its text conversion. */
void setParameterValue (juce::AudioProcessor& plugin, const juce::String& name, float value);

/** The identity, buses, parameters and latency a host sees, as lines of text. */
juce::String describeForHumans();

} // namespace tamberlo::host
