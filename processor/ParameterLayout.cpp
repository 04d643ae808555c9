#include "ParameterLayout.h"

namespace tamberlo
{

namespace ValueText
{
    juce::String decibels (float value)     { return juce::String (value, 1) + " dB"; }
    juce::String percent (float value)      { return juce::String (juce::roundToInt (value)) + " %"; }
    juce::String ratio (float value)        { return juce::String (value, 1) + ":1"; }
    juce::String channel (int channelNumber) { return "Ch " + juce::String (channelNumber); }

    juce::String milliseconds (float value)
    {
        if (value < 10.0f)
            return juce::String (value, 2) + " ms";
        return juce::String (juce::roundToInt (value)) + " ms";
    }

    juce::String frequency (float value)
    {
        if (value < 1000.0f)
            return juce::String (juce::roundToInt (value)) + " Hz";
        if (value < 10000.0f)
            return juce::String (value / 1000.0f, 2) + " kHz";
        return juce::String (value / 1000.0f, 1) + " kHz";
    }

    juce::String curve (float value)
    {
        if (std::abs (value) < 0.5f)
            return "Linear";
        return (value > 0.0f ? "+" : "") + juce::String (juce::roundToInt (value));
    }

    juce::String signedOffset (float value)
    {
        return (value > 0.0f ? "+" : "") + juce::String (value, 2) + " ms";
    }

    juce::String noteName (int note)
    {
        static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2)
             + " (" + juce::String (note) + ")";
    }
}

namespace
{
    using TextFunction = std::function<juce::String (float)>;
    using Group = juce::AudioProcessorParameterGroup;

    juce::ParameterID pid (const char* id) { return { id, 1 }; }

    std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name,
                                                                   juce::NormalisableRange<float> range,
                                                                   float defaultValue, TextFunction valueToText,
                                                                   const char* label)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (label)
                              .withStringFromValueFunction ([valueToText] (float v, int) { return valueToText (v); });
        return std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue, attributes);
    }

    juce::NormalisableRange<float> linear (float start, float end, float interval)
    {
        return { start, end, interval };
    }

    TextFunction offAtOrBelow (float limit, TextFunction otherwise, const char* offText = "Off")
    {
        return [=] (float v) { return v <= limit ? juce::String (offText) : otherwise (v); };
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterInt> makeInt (const char* id, const char* name, int low, int high,
                                                      int defaultValue,
                                                      std::function<juce::String (int)> valueToText = {})
    {
        auto attributes = juce::AudioParameterIntAttributes();
        if (valueToText)
            attributes = attributes.withStringFromValueFunction ([valueToText] (int v, int) { return valueToText (v); });
        return std::make_unique<juce::AudioParameterInt> (pid (id), name, low, high, defaultValue, attributes);
    }
}

juce::NormalisableRange<float> centredRange (float start, float end, float centre, float interval)
{
    juce::NormalisableRange<float> range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ValueText;
    const TextFunction dB = decibels, pct = percent, ms = milliseconds, hz = frequency;

    auto detection = std::make_unique<Group> ("detection", "Detection", "|",
        makeFloatParameter ("threshold", "Threshold", linear (-60.0f, 0.0f, 0.1f), -30.0f, dB, "dB"),
        makeFloatParameter ("sensitivity", "Sensitivity", linear (0.0f, 100.0f, 1.0f), 50.0f, pct, "%"),
        makeFloatParameter ("retrigger", "Retrigger", centredRange (5.0f, 500.0f, 50.0f, 0.1f), 40.0f, ms, "ms"),
        makeFloatParameter ("dynAmount", "Dynamic Threshold", linear (0.0f, 100.0f, 1.0f), 0.0f,
                            offAtOrBelow (0.0f, pct), "%"),
        makeFloatParameter ("dynRelease", "Dynamic Release", centredRange (10.0f, 2000.0f, 200.0f, 1.0f), 200.0f, ms, "ms"),
        makeFloatParameter ("hpf", "Detect HPF", centredRange (20.0f, 5000.0f, 300.0f, 1.0f), 20.0f,
                            offAtOrBelow (20.5f, hz), "Hz"),
        makeFloatParameter ("lpf", "Detect LPF", centredRange (100.0f, 20000.0f, 2000.0f, 1.0f), 20000.0f,
                            [hz] (float v) { return v >= 19999.0f ? juce::String ("Off") : hz (v); }, "Hz"));

    auto match = std::make_unique<Group> ("match", "Sound Match", "|",
        makeSwitch ("matchEnable", "Sound Match", false),
        makeFloatParameter ("matchAmount", "Match Threshold", linear (0.0f, 100.0f, 1.0f), 50.0f, pct, "%"),
        makeSwitch ("scEnable", "Sidechain Bleed Reject", false),
        makeFloatParameter ("scMargin", "Sidechain Margin", linear (-24.0f, 24.0f, 0.1f), 0.0f, dB, "dB"));

    auto velocity = std::make_unique<Group> ("velocity", "Velocity", "|",
        makeFloatParameter ("inLow", "Input Low", linear (-60.0f, 0.0f, 0.1f), -40.0f, dB, "dB"),
        makeFloatParameter ("inHigh", "Input High", linear (-60.0f, 0.0f, 0.1f), -6.0f, dB, "dB"),
        makeInt ("velMin", "Velocity Min", 1, 127, 1),
        makeInt ("velMax", "Velocity Max", 1, 127, 127),
        makeFloatParameter ("velCurve", "Velocity Curve", linear (-100.0f, 100.0f, 1.0f), 0.0f, curve, ""));

    auto midi = std::make_unique<Group> ("midi", "MIDI", "|",
        makeInt ("note", "MIDI Note", 0, 127, 36, noteName),
        makeInt ("channel", "MIDI Channel", 1, 16, 10, ValueText::channel),
        makeFloatParameter ("noteLength", "Note Length", centredRange (5.0f, 1000.0f, 100.0f, 1.0f), 50.0f, ms, "ms"),
        makeFloatParameter ("midiOffset", "MIDI Offset", linear (-5.0f, 5.0f, 0.01f), 0.0f, signedOffset, "ms"),
        makeSwitch ("midiThru", "MIDI Thru", true));

    auto gate = std::make_unique<Group> ("gate", "Gate", "|",
        makeSwitch ("gateEnable", "Gate", true),
        makeFloatParameter ("gateAttack", "Gate Attack", centredRange (0.01f, 5.0f, 0.5f, 0.01f), 0.5f, ms, "ms"),
        makeFloatParameter ("gateHold", "Gate Hold", centredRange (0.0f, 1000.0f, 100.0f, 1.0f), 80.0f, ms, "ms"),
        makeFloatParameter ("gateRelease", "Gate Release", centredRange (1.0f, 2000.0f, 150.0f, 1.0f), 120.0f, ms, "ms"),
        makeFloatParameter ("gateRange", "Gate Range", linear (-80.0f, 0.0f, 0.1f), -80.0f,
                            offAtOrBelow (-79.9f, dB, "-inf dB"), "dB"));

    auto comp = std::make_unique<Group> ("comp", "Compressor", "|",
        makeSwitch ("compEnable", "Compressor", false),
        makeFloatParameter ("compThreshold", "Comp Threshold", linear (-60.0f, 0.0f, 0.1f), -18.0f, dB, "dB"),
        makeFloatParameter ("compRatio", "Comp Ratio", centredRange (1.0f, 20.0f, 4.0f, 0.1f), 4.0f, ratio, ""),
        makeFloatParameter ("compAttack", "Comp Attack", centredRange (0.1f, 100.0f, 10.0f, 0.01f), 5.0f, ms, "ms"),
        makeFloatParameter ("compRelease", "Comp Release", centredRange (10.0f, 1000.0f, 120.0f, 1.0f), 100.0f, ms, "ms"),
        makeFloatParameter ("compKnee", "Comp Knee", linear (0.0f, 24.0f, 0.1f), 6.0f, dB, "dB"),
        makeFloatParameter ("compMakeup", "Comp Makeup", linear (0.0f, 24.0f, 0.1f), 0.0f, dB, "dB"));

    auto output = std::make_unique<Group> ("output", "Output", "|",
        std::make_unique<juce::AudioParameterChoice> (pid ("outputMode"), "Output Mode",
                                                      juce::StringArray { "Processed", "Listen Detection", "MIDI Only" }, 0),
        makeFloatParameter ("mix", "Mix", linear (0.0f, 100.0f, 1.0f), 100.0f, pct, "%"),
        makeFloatParameter ("outputGain", "Output Gain", linear (-24.0f, 12.0f, 0.1f), 0.0f, dB, "dB"));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (detection), std::move (match), std::move (velocity), std::move (midi),
                std::move (gate), std::move (comp), std::move (output));
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid ("detectMode"), "Detection Mode",
                                                              juce::StringArray { "Classic", "Precise" }, 0));
    return layout;
}

} // namespace tamberlo
