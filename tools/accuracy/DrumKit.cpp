#include "DrumKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <stdexcept>

namespace tamberlo::accuracy
{

namespace
{
    constexpr std::array<const char*, numDrums> fileStems { "PearlKick", "PearlSnare", "PearlTom1", "PearlTomFloor",
                                                            "SabianHatClosed", "SabianCrash", "PaisteRide" };
    constexpr std::array<const char*, numDrums> names { "kick", "snare", "rack tom", "floor tom",
                                                        "hi-hat", "crash", "ride" };
    constexpr std::array<const char*, numLayers> layerNames { "Softest", "Soft", "Med", "Hard", "Hardest" };

    constexpr float startBelowPeak = 0.001f; // -60 dB

    std::vector<float> readMono (const juce::File& file, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            throw std::runtime_error ((file.getFullPathName() + ": missing or not a WAV file").toStdString());

        rate = reader->sampleRate;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] += buffer.getSample (ch, (int) i) / (float) buffer.getNumChannels();
        return mono;
    }
}

const char* drumName (Drum drum) { return names[(size_t) drum]; }

juce::String DrumKit::fileName (Drum drum, int layerIndex)
{
    return juce::String (fileStems[(size_t) drum]) + "-" + layerNames[(size_t) layerIndex] + ".wav";
}

int DrumKit::layerFor (int velocity)
{
    return juce::jlimit (0, numLayers - 1, (velocity - 1) * numLayers / 127);
}

std::vector<float> DrumKit::resample (const std::vector<float>& input, double fromRate, double toRate)
{
    if (juce::exactlyEqual (fromRate, toRate))
        return input;

    // Silence either side lets the interpolator's filter settle before the stroke and ring out after it.
    constexpr size_t pad = 64;
    std::vector<float> padded (input.size() + 2 * pad, 0.0f);
    std::copy (input.begin(), input.end(), padded.begin() + (std::ptrdiff_t) pad);

    const double ratio = fromRate / toRate;
    const auto outputLength = (int) std::floor ((double) (padded.size() - pad / 2) / ratio);
    std::vector<float> output ((size_t) outputLength, 0.0f);
    // Lagrange rather than windowed sinc: a sinc's pre-ringing would put the -60 dB start up to 2 ms
    // ahead of an abrupt stroke; four points ring for two samples at most.
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, padded.data(), output.data(), outputLength, (int) padded.size(), 0);

    // Output sample i again stands for input time i / toRate, give or take the interpolator's own delay.
    output.erase (output.begin(), output.begin() + (std::ptrdiff_t) std::floor ((double) pad / ratio));
    return output;
}

OneShot DrumKit::trimToStart (std::vector<float> audio)
{
    OneShot shot;
    for (auto x : audio)
        shot.peak = std::max (shot.peak, std::abs (x));

    const auto limit = shot.peak * startBelowPeak;
    const auto start = std::find_if (audio.begin(), audio.end(), [limit] (float x) { return std::abs (x) > limit; });
    shot.samples.assign (start, audio.end());
    return shot;
}

DrumKit::DrumKit (const juce::File& folder, double sampleRate)
{
    for (int d = 0; d < numDrums; ++d)
        for (int l = 0; l < numLayers; ++l)
        {
            double fileRate = 0.0;
            auto audio = readMono (folder.getChildFile (fileName ((Drum) d, l)), fileRate);
            shots[(size_t) d][(size_t) l] = trimToStart (resample (audio, fileRate, sampleRate));
        }
}

} // namespace tamberlo::accuracy
