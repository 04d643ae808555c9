// Kit mode on a short multitrack take built from real recorded one-shots (Debian's hydrogen-drumkits, which
// scripts/setup.sh installs): kick, snare and rack tom close mics, each with the other two drums' and a hi-hat's
// bleed and room noise.
#include "ToolFixtures.h"

#include "accuracy/EvaluationSet.h"
#include "accuracy/Scorer.h"
#include "render/KitDrums.h"

#include <algorithm>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

namespace
{
    constexpr double sampleRate = 48000.0, takeSeconds = 12.0;
    constexpr const char* names[] { "kick", "snare", "tom1" };
    constexpr Drum drums[] { Drum::kick, Drum::snare, Drum::rackTom };
    constexpr int numMics = 3;

    /** The benchmark's rock groove, with rack-tom strokes of every strength added between the fills (the groove
        alone has two in twelve seconds) and one kick landing exactly on a snare stroke. */
    struct Take
    {
        std::vector<KitTakeMic> mics;
        int64_t together = 0;

        static Take record()
        {
            Prng performance (41);
            auto strokes = playGroove (Groove::rock, takeSeconds, performance);
            // Only drums with a mic here, and the hi-hat: a floor tom or a crash with no stem of its own is
            // bleed that kit mode's level-matched sidechains do not reject.
            strokes.erase (std::remove_if (strokes.begin(), strokes.end(), [] (const Stroke& s)
                                           { return s.drum == Drum::floorTom || s.drum == Drum::crash; }),
                           strokes.end());

            const double sixteenth = 60.0 / 112.0 / 4.0; // the groove's grid, from half a second in
            for (int bar = 0; 0.5 + (bar * 16 + 16) * sixteenth < takeSeconds; ++bar)
                if (bar % 4 != 3)
                    for (const int step : { 7, 14 })
                        strokes.push_back ({ Drum::rackTom, 0.5 + (bar * 16 + step) * sixteenth, performance.between (40, 120) });

            const auto snare = std::find_if (strokes.begin(), strokes.end(), [] (const Stroke& s)
                                             { return s.drum == Drum::snare && s.seconds > 5.0; });
            const Stroke kick { Drum::kick, snare->seconds, 110 };
            strokes.push_back (kick);
            std::stable_sort (strokes.begin(), strokes.end(), [] (const Stroke& a, const Stroke& b) { return a.seconds < b.seconds; });

            const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, sampleRate);
            return { recordKitTake (kit, strokes, takeSeconds, { std::begin (drums), std::end (drums) }, sampleRate, 41, performance),
                     sampleAt (kick.seconds, sampleRate) };
        }
    };

    juce::AudioBuffer<float> bufferOf (const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), buffer.getNumSamples());
        return buffer;
    }

    /** Note-ons in a hits CSV: of one drum in a kit's CSV, or of every row with `drum` empty. */
    std::vector<DetectedNote> notesIn (const juce::File& csv, const juce::String& drum)
    {
        juce::StringArray lines;
        lines.addLines (csv.loadFileAsString());
        std::vector<DetectedNote> notes;
        for (int i = 1; i < lines.size(); ++i)
        {
            juce::StringArray cells;
            cells.addTokens (lines[i], ",", "");
            if (drum.isNotEmpty() && cells[0] != drum)
                continue;
            if (drum.isNotEmpty())
                cells.remove (0);
            if (cells[2] == "TRIGGERED")
                notes.push_back ({ cells[0].getLargeIntValue(), cells[3].getIntValue() });
        }
        return notes;
    }
}

class RecordedKit : public ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        for (int m = 0; m < numMics; ++m)
        {
            writeAudio (juce::String (names[m]) + ".wav", bufferOf (take.mics[(size_t) m].samples), sampleRate);
            writeAudio (juce::String (names[m]) + "-learn.wav", bufferOf (take.mics[(size_t) m].soundcheck), sampleRate);
        }
    }

    juce::StringArray kitArgs (bool withLearnFiles) const
    {
        juce::StringArray args;
        for (const auto* name : names)
        {
            args.addArray ({ "--kit", juce::String (name) + "=" + name + ".wav" });
            if (withLearnFiles)
                args.addArray ({ "--kit-learn", juce::String (name) + "=" + name + "-learn.wav" });
        }
        return args;
    }

    double f1Within2Ms (int mic, const std::vector<DetectedNote>& notes) const
    {
        return scoreCase (take.mics[(size_t) mic].truth, notes, sampleRate).within[1].f1();
    }

    /** The drum through single-drum mode with its kit program and mode, learned from its soundcheck, with
        each other stem (or none) as its sidechain: the best F1 of those runs. */
    double bestAlone (int mic)
    {
        const auto* entry = findKitDrum (names[mic]);
        double best = 0.0;
        for (int sidechain = -1; sidechain < numMics; ++sidechain)
        {
            if (sidechain == mic)
                continue;
            juce::StringArray args { juce::String (entry->name) + ".wav", "--program", entry->program,
                                     "--set", "detectMode=" + juce::String ((int) entry->detectMode),
                                     "--learn-target", juce::String (entry->name) + "-learn.wav", "--auto-fit",
                                     "--set", "matchEnable=1", "--hits", "alone.csv", "--quiet" };
            if (sidechain >= 0)
                args.addArray ({ "--sidechain", juce::String (names[sidechain]) + ".wav", "--set", "scEnable=1" });
            const auto run = runTool (args);
            EXPECT_EQ (run.status, 0) << run.err;
            best = std::max (best, f1Within2Ms (mic, notesIn (file ("alone.csv"), {})));
        }
        return best;
    }

    const Take take = Take::record();
};

TEST_F (RecordedKit, everyDrumScoresAtLeastAsWellAsAloneWithItsBestSidechainWithAndWithoutLearnFiles)
{
    std::array<double, numMics> alone {};
    for (int m = 0; m < numMics; ++m)
        alone[(size_t) m] = bestAlone (m);

    for (const bool withLearnFiles : { true, false })
    {
        auto args = kitArgs (withLearnFiles);
        args.addArray ({ "--hits", "kit.csv", "--json" });
        const auto run = runTool (args);
        ASSERT_EQ (run.status, 0) << run.err;

        for (int m = 0; m < numMics; ++m)
        {
            const auto score = f1Within2Ms (m, notesIn (file ("kit.csv"), names[m]));
            const auto what = juce::String (names[m]) + (withLearnFiles ? " with learn files" : " self-learned")
                              + ", alone " + juce::String (alone[(size_t) m], 3);
            EXPECT_GE (score, alone[(size_t) m]) << what;
            EXPECT_GT (score, 0.9) << what;

            const auto summary = run.json()["drums"][m];
            EXPECT_GT ((int) summary["learned_target"], 3) << what;
            EXPECT_EQ (summary["target_learned_from"].toString() == "the take", ! withLearnFiles) << what;
        }
    }
}

TEST_F (RecordedKit, aKickAndASnareStruckTogetherBothPlay)
{
    auto args = kitArgs (false);
    args.addArray ({ "--hits", "kit.csv", "--quiet" });
    ASSERT_EQ (runTool (args).status, 0);

    const auto within2Ms = (int64_t) (0.002 * sampleRate);
    for (const auto* name : { "kick", "snare" })
    {
        const auto notes = notesIn (file ("kit.csv"), name);
        EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [&] (const auto& note)
                                  { return std::abs (note.sample - take.together) <= within2Ms; })) << name;
    }
}
