/*
 * Describes every plug-in parameter once, in a constexpr table that pairs each ParamId with its
 * saved key, display name, host folder, range, text formatting and the EngineSettings member it
 * feeds. Small factory functions (linear, centred, real, toggle, whole, choice) build each row's
 * range and value description by position, so a row stays one expression. Two compile-time checks
 * hold the table to its rules: entry i must carry ParamId i, and each folder's entries must form
 * one run. Because of the first rule, specOf and keyOf are plain array reads rather than searches.
 */
#pragma once

#include "ValueText.h"
#include "../engine/EngineSettings.h"

#include <array>
#include <variant>

namespace tamberlo
{

/** Every parameter by name, in the order of the table below (which is the order the host sees). */
enum class ParamId : int
{
    threshold, sensitivity, retrigger, dynAmount, dynRelease, hpf, lpf,
    matchEnable, matchAmount, scEnable, scMargin,
    inLow, inHigh, velMin, velMax, velCurve,
    note, channel, noteLength, midiOffset, midiThru,
    gateEnable, gateAttack, gateHold, gateRelease, gateRange,
    compEnable, compThreshold, compRatio, compAttack, compRelease, compKnee, compMakeup,
    outputMode, mix, outputGain,
    // detectMode has the value 36 and is last, in ParamGroup::none, so appending further ids after
    // it leaves every earlier id's index unchanged.
    detectMode
};

/** The host's folders. Parameters added after the first 36 stand outside them, so the old order stays a prefix. */
enum class ParamGroup : int { detection, match, velocity, midi, gate, comp, output, none };

struct ParamGroupSpec
{
    const char* id;
    const char* name;
};

// One entry per ParamGroup from detection to output, in enum order, so a group's integer value
// indexes this array; ParamGroup::none, value 7, has no entry and must not be used as an index.
inline constexpr ParamGroupSpec paramGroups[] {
    { "detection", "Detection" }, { "match", "Sound Match" }, { "velocity", "Velocity" }, { "midi", "MIDI" },
    { "gate", "Gate" }, { "comp", "Compressor" }, { "output", "Output" },
};

/** A plain range, or one skewed so that `centre` sits at the middle of the control. */
struct ParamRange
{
    // interval is the step a value snaps to, for example 0.1 dB for threshold; centre and skewed
    // are set only through centred.
    float start, end, interval;
    float centre = 0.0f;
    bool skewed = false;
};

constexpr ParamRange linear (float start, float end, float interval)                 { return { start, end, interval }; }
// centred sets skewed to true, so retrigger spans 5 to 500 ms with 50 ms at the control's
// midpoint; linear leaves centre at 0 and skewed false.
constexpr ParamRange centred (float start, float end, float centre, float interval) { return { start, end, interval, centre, true }; }

/** What a parameter is and how it reads: its kind, range, default, texts and unit label. */
struct ParamValues
{
    enum class Kind { real, toggle, whole, choice };

    // The brace initialisers in real, toggle, whole and choice fill these fields by position, so
    // reordering or inserting a field would shift their arguments onto the wrong members.
    Kind kind;
    ParamRange range;
    float defaultValue;
    const char* label = "";
    // Only the pointer matching kind is set: realText for real, wholeText for whole, choiceNames
    // for choice; a toggle sets none of them.
    juce::String (*realText) (float) = nullptr;
    juce::String (*wholeText) (int) = nullptr;
    const char* const* choiceNames = nullptr;
};

constexpr ParamValues real (ParamRange range, float defaultValue, juce::String (*text) (float), const char* label)
{
    return { ParamValues::Kind::real, range, defaultValue, label, text };
}

constexpr ParamValues toggle (bool defaultValue)
{
    // Toggles span 0 to 1 in steps of 1, so a switch rests only on 0 or 1; the bool default
    // becomes 1.0f or 0.0f.
    return { ParamValues::Kind::toggle, linear (0.0f, 1.0f, 1.0f), defaultValue ? 1.0f : 0.0f };
}

/** Without a text function the number reads as it is. */
constexpr ParamValues whole (int low, int high, int defaultValue, juce::String (*text) (int) = nullptr)
{
    // The int bounds become a float range with step 1, so velMax gives 1 to 127 with default
    // 127.0f; label is passed empty and realText null so that text reaches wholeText.
    return { ParamValues::Kind::whole, linear ((float) low, (float) high, 1.0f), (float) defaultValue, "", nullptr, text };
}

// numChoices is deduced from the names array, so the range runs from 0 to numChoices - 1:
// outputMode's three names give 0 to 2, and the default is stored as that index in float.
template <size_t numChoices>
constexpr ParamValues choice (const char* const (&names)[numChoices], int defaultIndex)
{
    return { ParamValues::Kind::choice, linear (0.0f, (float) (numChoices - 1), 1.0f), (float) defaultIndex, "",
             nullptr, nullptr, names };
}

/** The EngineSettings member a parameter feeds; its type says how the raw value converts
    (floats as they are, switches above 0.5, integers and enums truncated). */
using EngineField = std::variant<std::monostate, float EngineSettings::*, bool EngineSettings::*,
                                 int32_t EngineSettings::*, OutputMode EngineSettings::*, DetectMode EngineSettings::*>;

/** For a parameter the processor reads itself rather than the engine. */
inline constexpr std::monostate notInEngine {};

struct ParamSpec
{
    ParamId id;
    const char* key; // what hosts, saved states and `--set` know it by: never change it
    const char* name;
    ParamGroup group;
    ParamValues values;
    // Holds std::monostate, written notInEngine, for a parameter with no engine member, as
    // midiThru has; otherwise it holds a pointer to the member whose type decides the conversion.
    EngineField field;
};

namespace ParamChoices
{
    // A choice parameter's integer value is the position of its name here, and that same integer
    // is what its engine field receives when truncated.
    inline constexpr const char* outputMode[] { "Processed", "Listen Detection", "MIDI Only" };
    inline constexpr const char* detectMode[] { "Classic", "Precise" };
}

/** Every parameter, once. Adding one is a line here, its name in ParamId, and its use. */
inline constexpr ParamSpec paramTable[] {
    { ParamId::threshold, "threshold", "Threshold", ParamGroup::detection,
      real (linear (-60.0f, 0.0f, 0.1f), -30.0f, ValueText::decibels, "dB"), &EngineSettings::threshold },
    { ParamId::sensitivity, "sensitivity", "Sensitivity", ParamGroup::detection,
      real (linear (0.0f, 100.0f, 1.0f), 50.0f, ValueText::percent, "%"), &EngineSettings::sensitivity },
    { ParamId::retrigger, "retrigger", "Retrigger", ParamGroup::detection,
      real (centred (5.0f, 500.0f, 50.0f, 0.1f), 40.0f, ValueText::milliseconds, "ms"), &EngineSettings::retrigger },
    { ParamId::dynAmount, "dynAmount", "Dynamic Threshold", ParamGroup::detection,
      real (linear (0.0f, 100.0f, 1.0f), 0.0f, ValueText::percentOrOff, "%"), &EngineSettings::dynAmount },
    { ParamId::dynRelease, "dynRelease", "Dynamic Release", ParamGroup::detection,
      real (centred (10.0f, 2000.0f, 200.0f, 1.0f), 200.0f, ValueText::milliseconds, "ms"), &EngineSettings::dynRelease },
    { ParamId::hpf, "hpf", "Detect HPF", ParamGroup::detection,
      real (centred (20.0f, 5000.0f, 300.0f, 1.0f), 20.0f, ValueText::highPassCutoff, "Hz"), &EngineSettings::hpf },
    { ParamId::lpf, "lpf", "Detect LPF", ParamGroup::detection,
      real (centred (100.0f, 20000.0f, 2000.0f, 1.0f), 20000.0f, ValueText::lowPassCutoff, "Hz"), &EngineSettings::lpf },

    { ParamId::matchEnable, "matchEnable", "Sound Match", ParamGroup::match, toggle (false), &EngineSettings::matchEnable },
    { ParamId::matchAmount, "matchAmount", "Match Threshold", ParamGroup::match,
      real (linear (0.0f, 100.0f, 1.0f), 50.0f, ValueText::percent, "%"), &EngineSettings::matchAmount },
    { ParamId::scEnable, "scEnable", "Sidechain Bleed Reject", ParamGroup::match, toggle (false), &EngineSettings::scEnable },
    { ParamId::scMargin, "scMargin", "Sidechain Margin", ParamGroup::match,
      real (linear (-24.0f, 24.0f, 0.1f), 0.0f, ValueText::decibels, "dB"), &EngineSettings::scMargin },

    { ParamId::inLow, "inLow", "Input Low", ParamGroup::velocity,
      real (linear (-60.0f, 0.0f, 0.1f), -40.0f, ValueText::decibels, "dB"), &EngineSettings::inLow },
    { ParamId::inHigh, "inHigh", "Input High", ParamGroup::velocity,
      real (linear (-60.0f, 0.0f, 0.1f), -6.0f, ValueText::decibels, "dB"), &EngineSettings::inHigh },
    { ParamId::velMin, "velMin", "Velocity Min", ParamGroup::velocity, whole (1, 127, 1), &EngineSettings::velMin },
    { ParamId::velMax, "velMax", "Velocity Max", ParamGroup::velocity, whole (1, 127, 127), &EngineSettings::velMax },
    { ParamId::velCurve, "velCurve", "Velocity Curve", ParamGroup::velocity,
      real (linear (-100.0f, 100.0f, 1.0f), 0.0f, ValueText::curve, ""), &EngineSettings::velCurve },

    { ParamId::note, "note", "MIDI Note", ParamGroup::midi, whole (0, 127, 36, ValueText::noteName), &EngineSettings::note },
    { ParamId::channel, "channel", "MIDI Channel", ParamGroup::midi, whole (1, 16, 10, ValueText::channel),
      &EngineSettings::channel },
    { ParamId::noteLength, "noteLength", "Note Length", ParamGroup::midi,
      real (centred (5.0f, 1000.0f, 100.0f, 1.0f), 50.0f, ValueText::milliseconds, "ms"), &EngineSettings::noteLength },
    { ParamId::midiOffset, "midiOffset", "MIDI Offset", ParamGroup::midi,
      real (linear (-5.0f, 5.0f, 0.01f), 0.0f, ValueText::signedOffset, "ms"), &EngineSettings::midiOffset },
    { ParamId::midiThru, "midiThru", "MIDI Thru", ParamGroup::midi, toggle (true), notInEngine },

    { ParamId::gateEnable, "gateEnable", "Gate", ParamGroup::gate, toggle (true), &EngineSettings::gateEnable },
    { ParamId::gateAttack, "gateAttack", "Gate Attack", ParamGroup::gate,
      real (centred (0.01f, 5.0f, 0.5f, 0.01f), 0.5f, ValueText::milliseconds, "ms"), &EngineSettings::gateAttack },
    { ParamId::gateHold, "gateHold", "Gate Hold", ParamGroup::gate,
      real (centred (0.0f, 1000.0f, 100.0f, 1.0f), 80.0f, ValueText::milliseconds, "ms"), &EngineSettings::gateHold },
    { ParamId::gateRelease, "gateRelease", "Gate Release", ParamGroup::gate,
      real (centred (1.0f, 2000.0f, 150.0f, 1.0f), 120.0f, ValueText::milliseconds, "ms"), &EngineSettings::gateRelease },
    { ParamId::gateRange, "gateRange", "Gate Range", ParamGroup::gate,
      real (linear (-80.0f, 0.0f, 0.1f), -80.0f, ValueText::decibelsOrSilence, "dB"), &EngineSettings::gateRange },

    { ParamId::compEnable, "compEnable", "Compressor", ParamGroup::comp, toggle (false), &EngineSettings::compEnable },
    { ParamId::compThreshold, "compThreshold", "Comp Threshold", ParamGroup::comp,
      real (linear (-60.0f, 0.0f, 0.1f), -18.0f, ValueText::decibels, "dB"), &EngineSettings::compThreshold },
    { ParamId::compRatio, "compRatio", "Comp Ratio", ParamGroup::comp,
      real (centred (1.0f, 20.0f, 4.0f, 0.1f), 4.0f, ValueText::ratio, ""), &EngineSettings::compRatio },
    { ParamId::compAttack, "compAttack", "Comp Attack", ParamGroup::comp,
      real (centred (0.1f, 100.0f, 10.0f, 0.01f), 5.0f, ValueText::milliseconds, "ms"), &EngineSettings::compAttack },
    { ParamId::compRelease, "compRelease", "Comp Release", ParamGroup::comp,
      real (centred (10.0f, 1000.0f, 120.0f, 1.0f), 100.0f, ValueText::milliseconds, "ms"), &EngineSettings::compRelease },
    { ParamId::compKnee, "compKnee", "Comp Knee", ParamGroup::comp,
      real (linear (0.0f, 24.0f, 0.1f), 6.0f, ValueText::decibels, "dB"), &EngineSettings::compKnee },
    { ParamId::compMakeup, "compMakeup", "Comp Makeup", ParamGroup::comp,
      real (linear (0.0f, 24.0f, 0.1f), 0.0f, ValueText::decibels, "dB"), &EngineSettings::compMakeup },

    { ParamId::outputMode, "outputMode", "Output Mode", ParamGroup::output, choice (ParamChoices::outputMode, 0),
      &EngineSettings::outputMode },
    { ParamId::mix, "mix", "Mix", ParamGroup::output,
      real (linear (0.0f, 100.0f, 1.0f), 100.0f, ValueText::percent, "%"), &EngineSettings::mix },
    { ParamId::outputGain, "outputGain", "Output Gain", ParamGroup::output,
      real (linear (-24.0f, 12.0f, 0.1f), 0.0f, ValueText::decibels, "dB"), &EngineSettings::outputGain },

    { ParamId::detectMode, "detectMode", "Detection Mode", ParamGroup::none, choice (ParamChoices::detectMode, 0),
      &EngineSettings::detectMode },
};

// Counts the table's rows, 37 here, one per ParamId.
inline constexpr size_t numParams = std::size (paramTable);

// Evaluated at compile time by the static_assert below, it fails on the first row whose id differs
// from its position, so a doubled or swapped row stops the build, as does one skipped before the
// end.
constexpr bool tableFollowsParamIds()
{
    for (size_t i = 0; i < numParams; ++i)
        if ((size_t) paramTable[i].id != i)
            return false;
    return true;
}

/** A group is one run of entries: the host shows each folder once. */
constexpr bool groupsAreContiguous()
{
    // For each row i, this looks back at rows 0 to i-2. A match there while row i-1 differs means
    // the group was left and then entered again: detection, match, detection fails at the third
    // row. Rows in ParamGroup::none are exempt and may stand anywhere.
    for (size_t i = 1; i < numParams; ++i)
        for (size_t j = 0; j + 1 < i; ++j)
            if (paramTable[j].group == paramTable[i].group && paramTable[i - 1].group != paramTable[i].group
                && paramTable[i].group != ParamGroup::none)
                return false;
    return true;
}

static_assert (tableFollowsParamIds(), "paramTable's entries must stand in ParamId order");
static_assert (groupsAreContiguous(), "a parameter group's entries must stand together");

// Indexes paramTable by the id's integer value with no search or bounds check. This is correct
// only because tableFollowsParamIds holds, and the id must be one of the enumerators.
constexpr const ParamSpec& specOf (ParamId id) { return paramTable[(size_t) id]; }

/** The ID string of a parameter, for the parameter tree's lookups and attachments. */
constexpr const char* keyOf (ParamId id) { return specOf (id).key; }

} // namespace tamberlo
