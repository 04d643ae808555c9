#include "DrumKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <stdexcept>

namespace tamberlo::accuracy
{

namespace
{
    constexpr std::array<const char*, numDrums> names { "kick", "snare", "rack tom", "floor tom",
                                                        "hi-hat", "crash", "ride" };

    // Black Pearl names its five layers by words; BJA_Pacific numbers them from the softest.
    juce::StringArray blackPearlLayers (const char* stem)
    {
        juce::StringArray files;
        for (auto* layer : { "Softest", "Soft", "Med", "Hard", "Hardest" })
            files.add (juce::String (stem) + "-" + layer + ".wav");
        return files;
    }

    juce::StringArray pacificLayers (const char* stem, int count)
    {
        juce::StringArray files;
        for (int i = 1; i <= count; ++i)
            files.add (juce::String (stem) + "_" + juce::String (i).paddedLeft ('0', 2) + ".aiff");
        return files;
    }

    constexpr float startBelowPeak = 0.001f; // -60 dB

    std::vector<float> readMono (const juce::File& file, double& rate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            throw std::runtime_error ((file.getFullPathName() + ": missing or not a WAV, AIFF or FLAC file (scripts/setup-accuracy.sh installs the kits)").toStdString());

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

const char* kitFolderName (KitName kit)
{
    switch (kit)
    {
        case KitName::blackPearl: return "The Black Pearl 1.0";
        case KitName::pacific:    return "BJA_Pacific";
        case KitName::millo:      return "Millo_MultiLayered3";
    }
    return "";
}

juce::StringArray DrumKit::layerFiles (KitName kit, Drum drum)
{
    if (kit == KitName::blackPearl)
    {
        constexpr std::array<const char*, numDrums> stems { "PearlKick", "PearlSnare", "PearlTom1", "PearlTomFloor",
                                                            "SabianHatClosed", "SabianCrash", "PaisteRide" };
        return blackPearlLayers (stems[(size_t) drum]);
    }

    if (kit == KitName::millo)
    {
        // Listed by name: the snare has no seventh layer, and the rack tom is the kit's high tom ("Tom Hi").
        const std::array<juce::StringArray, numDrums> files {
            juce::StringArray { "bd_01", "bd_02", "bd_03", "bd_04" },
            juce::StringArray { "sd_01", "sd_02", "sd_03", "sd_04", "sd_05", "sd_06", "sd_08" },
            juce::StringArray { "t1_01", "t1_02", "t1_03" },
            juce::StringArray { "ft_01", "ft_02", "ft_03" },
            juce::StringArray { "hh_01", "hh_02", "hh_03", "hh_04" },
            juce::StringArray { "cc_01", "cc_02", "cc_03" },
            juce::StringArray { "rc_01", "rc_02", "rc_03" } };
        auto layers = files[(size_t) drum];
        for (auto& name : layers)
            name += ".flac";
        return layers;
    }

    struct Stem { const char* name; int layers; };
    constexpr std::array<Stem, numDrums> stems { Stem { "BD", 8 }, Stem { "SN", 8 }, Stem { "TM", 8 }, Stem { "TM2", 8 },
                                                 Stem { "HH", 8 }, Stem { "CB", 3 }, Stem { "RD", 6 } };
    return pacificLayers (stems[(size_t) drum].name, stems[(size_t) drum].layers);
}

const OneShot& DrumKit::strokeFor (Drum drum, int velocity) const
{
    const auto& recorded = layers[(size_t) drum];
    const int count = (int) recorded.size();
    return recorded[(size_t) juce::jlimit (0, count - 1, (velocity - 1) * count / 127)];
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

float DrumKit::recordingFloor (KitName kit)
{
    // Millo's quiet layers open with up to 11 16-bit steps of drift (-69.5 dBFS) before the stick lands
    // (measured on the lead-ins of sd_02, hh_04, rc_01, cc_01 and cc_03); the other two kits keep the plain
    // -60 dB cut.
    return kit == KitName::millo ? 11.0f / 32768.0f : 0.0f;
}

OneShot DrumKit::trimToStart (std::vector<float> audio, float floor)
{
    OneShot shot;
    for (auto x : audio)
        shot.peak = std::max (shot.peak, std::abs (x));

    // A stroke rises out of its recording's floor: twice the floor's largest sample is the stroke's.
    const auto limit = std::max (shot.peak * startBelowPeak, 2.0f * floor);
    const auto start = std::find_if (audio.begin(), audio.end(), [limit] (float x) { return std::abs (x) > limit; });
    shot.samples.assign (start, audio.end());
    return shot;
}

DrumKit::DrumKit (const juce::File& drumkitsFolder, KitName kit, double sampleRate)
{
    const auto folder = drumkitsFolder.getChildFile (kitFolderName (kit));
    for (int d = 0; d < numDrums; ++d)
        for (const auto& name : layerFiles (kit, (Drum) d))
        {
            double fileRate = 0.0;
            auto audio = readMono (folder.getChildFile (name), fileRate);
            layers[(size_t) d].push_back (trimToStart (resample (audio, fileRate, sampleRate), recordingFloor (kit)));
        }
}

} // namespace tamberlo::accuracy
