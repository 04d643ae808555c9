/*
 * Turns parameter values into display strings. Each function either keeps fixed decimals or rounds
 * to an integer, then adds a unit, and some change precision with magnitude. The last four show
 * "Off" or "-inf dB" at a range end and otherwise hand the value to the plain formatter. The
 * functions keep no state and do not depend on each other in any order.
 */
#include "ValueText.h"

namespace tamberlo::ValueText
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

// The thresholds are tested before any rounding, so 999.6 passes the first check and prints as
// "1000 Hz". Worked cases: 440 gives "440 Hz", 2500 gives "2.50 kHz", and 12000 gives "12.0 kHz".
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
    // Magnitudes under 0.5 are shown as "Linear". Other values are rounded and positive ones get
    // an explicit plus: 3.4 gives "+3", and -2.6 gives "-3".
    if (std::abs (value) < 0.5f)
        return "Linear";
    return (value > 0.0f ? "+" : "") + juce::String (juce::roundToInt (value));
}

juce::String signedOffset (float value)
{
    // Only positive values get a "+". Negative values carry their own minus, and zero has no sign,
    // giving "0.00 ms".
    return (value > 0.0f ? "+" : "") + juce::String (value, 2) + " ms";
}

juce::String noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The double modulo keeps the name index in 0..11 even when note % 12 is negative. The octave
    // is note / 12 - 2, so 36 gives "C1 (36)" and 60 gives "C3 (60)".
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2)
         + " (" + juce::String (note) + ")";
}

// The limits sit just inside the ends, so the end value reads "Off" whatever its float rounding.
juce::String percentOrOff (float value)      { return value <= 0.0f ? juce::String ("Off") : percent (value); }
juce::String highPassCutoff (float value)    { return value <= 20.5f ? juce::String ("Off") : frequency (value); }
juce::String lowPassCutoff (float value)     { return value >= 19999.0f ? juce::String ("Off") : frequency (value); }
juce::String decibelsOrSilence (float value) { return value <= -79.9f ? juce::String ("-inf dB") : decibels (value); }

} // namespace tamberlo::ValueText
