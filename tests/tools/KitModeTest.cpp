/*
 * Tests kit mode on the synthesized SmallKit, whose close mics the fixture writes as name.wav
 * before every test. The tests check that 1 and 4 jobs give byte-identical MIDI and CSV files,
 * with one named track per drum on its own note. They also check that a shorter stem is padded
 * with silence and reported in both JSON and text. Finally, each bad argument set must fail with
 * its exact message.
 */
#include "KitFixtures.h"
#include "ToolFixtures.h"

#include <set>

using namespace tamberlo;
using namespace tamberlo::test;

class KitMode : public ToolTest
{
protected:
    // The base set-up runs first; then each mic is written under its drum's name at the kit's
    // sample rate.
    void SetUp() override
    {
        ToolTest::SetUp();
        for (int d = 0; d < SmallKit::numDrums; ++d)
            writeAudio (juce::String (SmallKit::names[d]) + ".wav", kit.mics[(size_t) d], SmallKit::sampleRate);
    }

    // Builds one --kit DRUM=DRUM.wav pair per drum, in names order.
    juce::StringArray kitArgs() const
    {
        juce::StringArray args;
        for (const auto* name : SmallKit::names)
            args.addArray ({ "--kit", juce::String (name) + "=" + name + ".wav" });
        return args;
    }

    // The kit is built when the fixture is constructed, so it already exists when SetUp writes it.
    const SmallKit kit = SmallKit::create();
};

TEST_F (KitMode, oneMidiTrackPerDrumOnItsNoteAndTheSameFilesWhateverTheJobs)
{
    // Runs the same command twice, with one and then four jobs, writing kit1.* and kit4.*. Both
    // runs set tom1's note to 47.
    for (const auto* jobs : { "1", "4" })
    {
        auto args = kitArgs();
        args.addArray ({ "--kit-set", "tom1:note=47", "--jobs", jobs, "--midi", juce::String ("kit") + jobs + ".mid",
                         "--hits", juce::String ("kit") + jobs + ".csv", "--quiet" });
        ASSERT_EQ (runTool (args).status, 0);
    }
    for (const auto* extension : { ".mid", ".csv" })
    {
        juce::MemoryBlock one, four;
        file (juce::String ("kit1") + extension).loadFileAsData (one);
        file (juce::String ("kit4") + extension).loadFileAsData (four);
        // The size floor keeps two empty or near-empty files from passing as equal.
        EXPECT_GT (one.getSize(), 100u);
        EXPECT_TRUE (one == four) << extension;
    }

    juce::FileInputStream stream (file ("kit1.mid"));
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (stream));
    ASSERT_EQ (midi.getNumTracks(), 1 + SmallKit::numDrums) << "a tempo track, then one per drum";

    // Kick and snare get 36 and 38 with no --kit-set; tom1's 47 comes from the --kit-set above.
    const int notes[] { 36, 38, 47 };
    for (int d = 0; d < SmallKit::numDrums; ++d)
    {
        juce::String trackName;
        std::set<int> played;
        // Uses track d + 1, because track 0 is the tempo track.
        for (const auto* event : *midi.getTrack (d + 1))
        {
            if (event->message.isTrackNameEvent())
                trackName = event->message.getTextFromTextMetaEvent();
            if (event->message.isNoteOn())
                played.insert (event->message.getNoteNumber());
        }
        EXPECT_EQ (trackName, SmallKit::names[d]);
        EXPECT_EQ (played, std::set<int> { notes[d] }) << SmallKit::names[d];
    }
}

TEST_F (KitMode, aShorterStemIsPaddedWithSilenceAndTheSummarySaysSo)
{
    // The stem is 48000 samples shorter, so at 48 kHz the tom lacks exactly 1 s. It is the second
    // --kit, hence drums[1] in the JSON.
    juce::AudioBuffer<float> shortTom (1, kit.mics[2].getNumSamples() - 48000);
    shortTom.copyFrom (0, 0, kit.mics[2], 0, 0, shortTom.getNumSamples());
    writeAudio ("short-tom.wav", shortTom, SmallKit::sampleRate);

    const auto json = runTool ({ "--kit", "kick=kick.wav", "--kit", "tom1=short-tom.wav", "--json" });
    ASSERT_EQ (json.status, 0) << json.err;
    EXPECT_EQ ((double) json.json()["drums"][0]["padded_seconds"], 0.0);
    EXPECT_NEAR ((double) json.json()["drums"][1]["padded_seconds"], 1.0, 1.0e-9);

    const auto text = runTool ({ "--kit", "kick=kick.wav", "--kit", "tom1=short-tom.wav" });
    // Text mode prints the padding with three decimals.
    EXPECT_TRUE (text.out.contains ("padded with 1.000 s of silence")) << text.out;
}

TEST_F (KitMode, failsCleanlyNamingTheProblemAndLeavesNoOutput)
{
    // A 44.1 kHz stem, for the case whose sample rate differs from kick.wav's 48 kHz.
    writeAudio ("snare44.wav", pulses (1, 2.0, 44100.0), 44100.0);
    struct Case { juce::StringArray args; const char* expected; };
    const Case cases[] {
        { { "--kit", "kick=kick.wav", "--kit", "snare=snare44.wav" }, "snare44.wav: sample rate 44100 Hz differs from kick.wav's 48000 Hz" },
        { { "--kit", "cowbell=kick.wav" },                             "--kit: unknown drum 'cowbell'; the drums are kick, kick-sub, snare" },
        { { "--kit", "kick=kick.wav", "--kit", "kick=snare.wav" },     "--kit: drum 'kick' is given twice" },
        { { "--kit", "kick=missing.wav" },                             "missing.wav: no such file" },
        { { "--kit", "kick" },                                         "--kit takes DRUM=FILE, not 'kick'" },
        { { "--kit", "kick=kick.wav", "--kit-learn", "tom1=tom1-learn.wav" }, "--kit-learn: drum 'tom1' has no --kit stem" },
        { { "--kit", "kick=kick.wav", "--kit-learn", "kick=missing.wav" },    "missing.wav: no such file" },
        { { "--kit", "kick=kick.wav", "--kit-set", "kick:threshold=loud" },   "threshold takes a number from -60 to 0 dB" },
        { { "--kit", "kick=kick.wav", "--kit-set", "threshold=-20" },         "--kit-set takes DRUM:ID=VALUE" },
        { { "--kit", "kick=kick.wav", "--program", "Kick In" },       "--program cannot be used with --kit" },
        { { "--kit", "kick=kick.wav", "kick.wav" },                   "an INPUT file cannot be used with --kit" },
        { { "--kit", "kick=kick.wav", "--jobs", "0" },                "--jobs takes a whole number from 1" },
        { { "kick.wav", "--jobs", "2" },                              "need at least one --kit DRUM=FILE" },
        { { "--kit", "kick=kick.wav", "--midi", "kick.wav" },         "kick.wav: cannot be written: the run reads it" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        // Adds --midi out.mid and --hits out.csv unless the case names that option itself, so
        // every run has outputs. The last case keeps its --midi pointing at the stem it reads.
        for (const auto& [option, target] : { std::pair { "--midi", "out.mid" }, { "--hits", "out.csv" } })
            if (! args.contains (option))
                args.addArray ({ option, target });

        expectCleanFailure (args, c.expected);
    }
}
