/*
 * Checks the nine factory programs the processor offers. It covers their names, and the fact that
 * choosing one resets every parameter to its default before applying the program's own entries.
 * Out-of-range indices leave the current program and parameters alone. Learned profiles and the
 * requested learn mode survive a program change.
 */
#include "ProcessorTestSupport.h"
#include "processor/FactoryPrograms.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (FactoryPrograms, namesAndIndices)
{
    TamberloProcessor p;
    const char* names[] { "Default", "Kick In", "Kick Out / Sub", "Snare Top", "Snare Bottom", "Rack Tom",
                          "Floor Tom", "Overheads -> Kick", "Live / Tight Gate" };
    ASSERT_EQ (p.getNumPrograms(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (p.getProgramName (i), names[i]);
    // An index past the last program, or a negative one, gives an empty name.
    EXPECT_EQ (p.getProgramName (9), "");
    EXPECT_EQ (p.getProgramName (-1), "");
}

TEST (FactoryPrograms, everyProgramSetsItsValuesOverTheDefaults)
{
    for (int index = 0; index < 9; ++index)
    {
        TamberloProcessor p;
        setParameter (p, "mix", 37.0f);            // a value no program lists: back to its default
        // Both values are moved off their defaults first. Reading 0 after the program change shows
        // the program reset them.
        setParameter (p, "matchEnable", 1.0f);
        setParameter (p, "detectMode", 1.0f);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), index);
        EXPECT_EQ (parameterValue (p, "mix"), 100.0f);
        EXPECT_EQ (parameterValue (p, "matchEnable"), 0.0f);
        EXPECT_EQ (parameterValue (p, "midiThru"), 1.0f);
        EXPECT_EQ (parameterValue (p, "detectMode"), 0.0f); // every program detects the Classic way

        // Each value a program lists must arrive within 1e-3, after any snapping by the
        // parameter's range.
        for (const auto& entry : getFactoryPrograms()[(size_t) index].entries)
            EXPECT_NEAR (parameterValue (p, keyOf (entry.parameter)), entry.value, 1e-3)
                << p.getProgramName (index) << ": " << keyOf (entry.parameter);
    }
}

TEST (FactoryPrograms, aLaterProgramRestoresWhatItDoesNotList)
{
    TamberloProcessor p;
    // Program 7 sets outputMode 2 and lpf 100. Program 8 must bring both back to their defaults of
    // 0 and 20000, since it does not list them.
    p.setCurrentProgram (7);
    ASSERT_EQ (parameterValue (p, "outputMode"), 2.0f);
    ASSERT_EQ (parameterValue (p, "lpf"), 100.0f);

    p.setCurrentProgram (8);
    EXPECT_EQ (parameterValue (p, "outputMode"), 0.0f);
    EXPECT_EQ (parameterValue (p, "note"), 36.0f);
    EXPECT_EQ (parameterValue (p, "sensitivity"), 50.0f);
    EXPECT_EQ (parameterValue (p, "hpf"), 20.0f);
    EXPECT_EQ (parameterValue (p, "lpf"), 20000.0f);
    // gateAttack reads 0.1 rather than its 0.5 default, so program 8's own entry is applied after
    // the reset.
    EXPECT_NEAR (parameterValue (p, "gateAttack"), 0.1f, 1e-6);
}

TEST (FactoryPrograms, outOfRangeIndicesChangeNothingAndLearningSurvives)
{
    TamberloProcessor p;
    p.setCurrentProgram (3);
    p.engine.targetProfile = uniformProfile (1.0f, 5);
    p.getEditorLink().requestLearnMode (LearnMode::target);

    // For indices 9, -1 and 1000 the current program stays 3 and threshold keeps program 3's -26
    // dB.
    for (const int index : { 9, -1, 1000 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (parameterValue (p, "threshold"), -26.0f);
    }

    // A valid change keeps the learned profile of 5 and the requested target learn mode.
    p.setCurrentProgram (1);
    EXPECT_EQ (p.engine.targetProfile.count, 5);
    EXPECT_EQ (p.getEditorLink().getRequestedLearnMode(), LearnMode::target);
}
