/*
 * Wraps an in-memory float buffer as an AudioFile, so a pass can play audio the tool made as if it
 * were a file. memoryAudioFile builds a BufferReader over the buffer and copies the buffer's
 * length, channel count and rate into the AudioFile's fields. The reader holds only a reference to
 * the buffer and copies straight from it on every read.
 */
#include "MemoryAudioFile.h"

namespace tamberlo
{

namespace
{
    class BufferReader final : public juce::AudioFormatReader
    {
    public:
        BufferReader (const juce::AudioBuffer<float>& audioToRead, double rate)
            : juce::AudioFormatReader (nullptr, "memory"), audio (audioToRead)
        {
            sampleRate = rate;
            bitsPerSample = 32;
            lengthInSamples = audio.getNumSamples();
            numChannels = (unsigned int) audio.getNumChannels();
            // Marks the data as float, so callers treat the int destination pointers as float
            // buffers; the cast in readSamples relies on this.
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // Zeroes any part of the request past the buffer's end and shrinks numSamples to what
            // remains, so the copy below stays inside the buffer.
            clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr && numSamples > 0)
                    juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer,
                                                       audio.getReadPointer (ch, (int) startSampleInFile), numSamples);
            return true;
        }

    private:
        const juce::AudioBuffer<float>& audio;
    };
}

AudioFile memoryAudioFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& shownAs)
{
    AudioFile result;
    result.file = shownAs;
    result.reader = std::make_unique<BufferReader> (audio, sampleRate);
    result.length = audio.getNumSamples();
    result.numChannels = audio.getNumChannels();
    result.sampleRate = sampleRate;
    return result;
}

} // namespace tamberlo
