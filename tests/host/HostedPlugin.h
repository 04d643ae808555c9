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

/** The plug-in's own parameters (the grouped ones), without the wrapper's bypass and program parameters. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& plugin);

/** The main input and output with the given channel set, and the sidechain disabled, mono or stereo. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain);

/** Releases, re-prepares and resets the plug-in the way a host does when the rate or block size changes. */
void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlockSize);

/** Runs the host's message loop for a while, so that the plug-in's window and timers get their events. */
void pumpMessages (int milliseconds);

/** The identity, buses, parameters and latency a host sees, as lines of text. */
juce::String describeForHumans();

} // namespace tamberlo::host
