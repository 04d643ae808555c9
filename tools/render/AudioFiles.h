#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tamberlo
{

/** An opened recording with the facts the tool relies on checked: mono or stereo, a usable rate. */
struct AudioFile
{
    juce::File file;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 length = 0; // in samples, never more than the file can hold
    int numChannels = 0;
    double sampleRate = 0.0;

    double durationSeconds() const { return sampleRate > 0.0 ? (double) length / sampleRate : 0.0; }
};

/** Rates the tool accepts: the plug-in's engine scales its lengths up to 192 kHz and beyond. */
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;

/** Opens a WAV, AIFF, FLAC or Ogg Vorbis file; throws ToolError naming the file and the problem. */
AudioFile openAudioFile (const juce::File& file);

/** Creates a writer for OUT.wav or OUT.aiff (chosen by extension) on a stream it then owns;
    throws ToolError for other extensions. */
std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (const juce::File& target,
                                                            std::unique_ptr<juce::OutputStream> stream,
                                                            double sampleRate, int numChannels, int bitsPerSample);

/** Writes a whole buffer to a file in one go (the demo's material). */
void writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate);

juce::String describeFile (const juce::File& file);

} // namespace tamberlo
