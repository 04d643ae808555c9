/*
 * Pins the processor's parameter layout and how it reads parameter values. One table fixes each
 * parameter's id, name, group, range, default and label in declaration order, and the group list
 * fixes the seven groups' names and order. Further cases fix the display texts and where skewed
 * ranges put their centre. The snapshot tests check how raw atomic values become engine settings,
 * and that every parameter's default feeds the engine the same default EngineSettings holds.
 */
#include "processor/ParameterLayout.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

using namespace tamberlo;

namespace
{
    // Throws for an unknown id, so a misspelled id fails the test by name instead of dereferencing
    // null.
    juce::RangedAudioParameter& param (TamberloProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        if (parameter == nullptr)
            throw std::runtime_error (std::string ("missing parameter ") + id);
        return *parameter;
    }

    // Converts the plain value to the normalised form getText expects, with a 64-character limit.
    juce::String textOf (TamberloProcessor& p, const char* id, float value)
    {
        auto& parameter = param (p, id);
        return parameter.getText (parameter.convertTo0to1 (value), 64);
    }
}

TEST (ParameterLayout, everyParameterHasItsIdNameGroupRangeDefaultAndLabel)
{
    struct Row { const char* id; const char* name; const char* group; float start, end, def; const char* label; };
    // The rows must follow the processor's parameter order, because the loop below pairs rows[i]
    // with params[i].
    const Row rows[] {
        { "threshold", "Threshold", "detection", -60, 0, -30, "dB" },
        { "sensitivity", "Sensitivity", "detection", 0, 100, 50, "%" },
        { "retrigger", "Retrigger", "detection", 5, 500, 40, "ms" },
        { "dynAmount", "Dynamic Threshold", "detection", 0, 100, 0, "%" },
        { "dynRelease", "Dynamic Release", "detection", 10, 2000, 200, "ms" },
        { "hpf", "Detect HPF", "detection", 20, 5000, 20, "Hz" },
        { "lpf", "Detect LPF", "detection", 100, 20000, 20000, "Hz" },
        { "matchEnable", "Sound Match", "match", 0, 1, 0, "" },
        { "matchAmount", "Match Threshold", "match", 0, 100, 50, "%" },
        { "scEnable", "Sidechain Bleed Reject", "match", 0, 1, 0, "" },
        { "scMargin", "Sidechain Margin", "match", -24, 24, 0, "dB" },
        { "inLow", "Input Low", "velocity", -60, 0, -40, "dB" },
        { "inHigh", "Input High", "velocity", -60, 0, -6, "dB" },
        { "velMin", "Velocity Min", "velocity", 1, 127, 1, "" },
        { "velMax", "Velocity Max", "velocity", 1, 127, 127, "" },
        { "velCurve", "Velocity Curve", "velocity", -100, 100, 0, "" },
        { "note", "MIDI Note", "midi", 0, 127, 36, "" },
        { "channel", "MIDI Channel", "midi", 1, 16, 10, "" },
        { "noteLength", "Note Length", "midi", 5, 1000, 50, "ms" },
        { "midiOffset", "MIDI Offset", "midi", -5, 5, 0, "ms" },
        { "midiThru", "MIDI Thru", "midi", 0, 1, 1, "" },
        { "gateEnable", "Gate", "gate", 0, 1, 1, "" },
        { "gateAttack", "Gate Attack", "gate", 0.01f, 5, 0.5f, "ms" },
        { "gateHold", "Gate Hold", "gate", 0, 1000, 80, "ms" },
        { "gateRelease", "Gate Release", "gate", 1, 2000, 120, "ms" },
        { "gateRange", "Gate Range", "gate", -80, 0, -80, "dB" },
        { "compEnable", "Compressor", "comp", 0, 1, 0, "" },
        { "compThreshold", "Comp Threshold", "comp", -60, 0, -18, "dB" },
        { "compRatio", "Comp Ratio", "comp", 1, 20, 4, "" },
        { "compAttack", "Comp Attack", "comp", 0.1f, 100, 5, "ms" },
        { "compRelease", "Comp Release", "comp", 10, 1000, 100, "ms" },
        { "compKnee", "Comp Knee", "comp", 0, 24, 6, "dB" },
        { "compMakeup", "Comp Makeup", "comp", 0, 24, 0, "dB" },
        { "outputMode", "Output Mode", "output", 0, 2, 0, "" },
        { "mix", "Mix", "output", 0, 100, 100, "%" },
        { "outputGain", "Output Gain", "output", -24, 12, 0, "dB" },
        { "detectMode", "Detection Mode", nullptr, 0, 1, 0, "" }, // after the first 36, outside their groups
    };

    TamberloProcessor p;
    const auto& params = p.getParameters();
    // The table has 37 rows, and the processor must have exactly that many parameters.
    ASSERT_EQ (params.size(), (int) std::size (rows));

    // getSubgroups (false) lists only the direct groups, without descending into nested ones.
    const auto groups = p.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 7);
    const char* groupNames[] { "Detection", "Sound Match", "Velocity", "MIDI", "Gate", "Compressor", "Output" };
    for (int g = 0; g < 7; ++g)
        EXPECT_EQ (groups[g]->getName(), groupNames[g]);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        // Every parameter must be ranged, or the range and default checks below could not be made.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getName (64), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, row.start);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, row.end);
        // The default is compared as a plain value within 1e-4, since a skewed range turns it back
        // through the normalised value.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.def, 1e-4);

        // getFirst gives null when the parameter sits in no group, as detectMode must.
        const auto* group = p.getParameterTree().getGroupsForParameter (params[i]).getFirst();
        if (row.group == nullptr)
        {
            EXPECT_EQ (group, nullptr);
            continue;
        }
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getID(), row.group);
        EXPECT_EQ (group->getSeparator(), "|");
    }
}

TEST (ParameterLayout, valuesReadAsTheirTexts)
{
    struct Case { const char* id; float value; const char* text; };
    // Several ends read as words: dynAmount 0, hpf at its 20 Hz bottom and lpf at its 20 kHz top
    // read "Off", gateRange -80 reads "-inf dB", and velCurve 0 reads "Linear". Notes name C3 as
    // 60, so 36 gives C1 and 127 gives G8.
    const Case cases[] {
        { "threshold", -30, "-30.0 dB" }, { "sensitivity", 50, "50 %" },
        { "retrigger", 10, "10 ms" }, { "retrigger", 40, "40 ms" },
        { "gateAttack", 0.5f, "0.50 ms" },
        { "dynAmount", 0, "Off" }, { "dynAmount", 30, "30 %" },
        { "hpf", 20, "Off" }, { "hpf", 21, "21 Hz" }, { "hpf", 300, "300 Hz" },
        { "lpf", 20000, "Off" }, { "lpf", 12000, "12.0 kHz" }, { "lpf", 2000, "2.00 kHz" },
        { "gateRange", -80, "-inf dB" }, { "gateRange", -79.8f, "-79.8 dB" },
        { "velCurve", 0, "Linear" }, { "velCurve", 1, "+1" }, { "velCurve", -100, "-100" },
        { "velCurve", 25, "+25" }, { "velCurve", -30, "-30" },
        { "midiOffset", 0, "0.00 ms" }, { "midiOffset", 5, "+5.00 ms" }, { "midiOffset", 1.5f, "+1.50 ms" },
        { "midiOffset", -2, "-2.00 ms" },
        { "compRatio", 4, "4.0:1" },
        { "note", 0, "C-2 (0)" }, { "note", 36, "C1 (36)" }, { "note", 60, "C3 (60)" }, { "note", 127, "G8 (127)" },
        { "channel", 10, "Ch 10" }, { "channel", 16, "Ch 16" },
        { "outputMode", 1, "Listen Detection" },
        { "detectMode", 0, "Classic" }, { "detectMode", 1, "Precise" },
    };

    TamberloProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (textOf (p, c.id, c.value), c.text) << c.id << " at " << c.value;

    // Values between the parameters' snapping steps, through the text functions themselves.
    EXPECT_EQ (ValueText::milliseconds (9.99f), "9.99 ms");
    // 0.4 still reads Linear, as 0 does, while 1 already reads +1.
    EXPECT_EQ (ValueText::curve (0.4f), "Linear");
}

TEST (ParameterLayout, skewedRangesPutTheirCentreAtTheMiddle)
{
    struct Case { const char* id; float centre; };
    // Each skewed range is set so that this value maps to the normalised midpoint, within 1e-4.
    const Case cases[] { { "retrigger", 50 }, { "dynRelease", 200 }, { "hpf", 300 }, { "lpf", 2000 },
                         { "noteLength", 100 }, { "gateAttack", 0.5f }, { "gateHold", 100 },
                         { "gateRelease", 150 }, { "compRatio", 4 }, { "compAttack", 10 }, { "compRelease", 120 } };

    TamberloProcessor p;
    for (const auto& c : cases)
        EXPECT_NEAR (param (p, c.id).getNormalisableRange().convertTo0to1 (c.centre), 0.5f, 1e-4) << c.id;
}

TEST (ParameterSnapshot, switchesNeedMoreThanHalfAndIntegersTruncate)
{
    TamberloProcessor p;
    // Switches need more than 0.5, so 0.5 reads off and 0.51 on. Integers truncate toward zero, so
    // 37.9 gives 37 and -0.9 gives 0, not -1.
    p.parameterRefs[ParamId::gateEnable].store (0.5f);
    p.parameterRefs[ParamId::matchEnable].store (0.51f);
    p.parameterRefs[ParamId::note].store (37.9f);
    p.parameterRefs[ParamId::velMax].store (-0.9f);
    p.parameterRefs[ParamId::threshold].store (-12.34f);
    p.parameterRefs[ParamId::detectMode].store (1.0f);

    const auto s = p.parameterRefs.snapshot();
    EXPECT_FALSE (s.gateEnable);
    EXPECT_TRUE (s.matchEnable);
    EXPECT_EQ (s.note, 37);
    EXPECT_EQ (s.velMax, 0);
    EXPECT_FLOAT_EQ (s.threshold, -12.34f);
    // mix was never stored, so the snapshot carries its default of 100.
    EXPECT_FLOAT_EQ (s.mix, 100.0f);
    EXPECT_EQ (s.detectMode, DetectMode::precise);
}

TEST (ParameterSnapshot, everyDefaultFeedsTheEngineItsOwnDefault)
{
    TamberloProcessor p;
    // A snapshot of a fresh processor is compared with a default-built EngineSettings.
    const auto fed = p.parameterRefs.snapshot();
    const EngineSettings engineDefaults;

    // Each table entry holds a variant member pointer. Float fields use a relative tolerance,
    // which allows 2.0 around 20000 and 1e-4 below 1. Entries with no engine field (monostate) are
    // skipped, and every other type must match exactly.
    for (const auto& entry : paramTable)
        std::visit ([&] (auto field)
        {
            if constexpr (std::is_same_v<decltype (field), float EngineSettings::*>)
            {
                // A skewed range returns its default through the normalised value, a few ulps off.
                EXPECT_NEAR (fed.*field, engineDefaults.*field, 1.0e-4f * std::max (1.0f, std::abs (engineDefaults.*field)))
                    << entry.key;
            }
            else if constexpr (! std::is_same_v<decltype (field), std::monostate>)
            {
                EXPECT_EQ (fed.*field, engineDefaults.*field) << entry.key;
            }
        }, entry.field);
}
