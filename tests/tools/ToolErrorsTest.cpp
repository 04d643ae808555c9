/*
 * Checks that tamberlo-render rejects each bad command line the same way through
 * expectCleanFailure: exit status 2, one stderr line containing the expected text, nothing on
 * stdout and an unchanged folder. SetUp builds the inputs the cases name in the fixture's
 * temporary working directory. These are audio at two sample rates, a three-channel file, text
 * posing as WAV, a folder, and state files that are not valid states. The single test walks a
 * table of argument lists and adds any output option a case leaves out before running it, so the
 * unchanged folder shows that none of those outputs was created.
 */
#include "ToolFixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tamberlo::test;

// Every problem ends the same way: exit status 2, one line on stderr naming the culprit, no output left behind.
class ToolErrors : public ToolTest
{
protected:
    void SetUp() override
    {
        // The base SetUp makes the fresh folder the working directory first, so the files below
        // land there and the bare names in the cases resolve to them.
        ToolTest::SetUp();
        // in.wav and side44.wav differ only in sample rate, 48000 against 44100 Hz, which the
        // sidechain cases expect to see reported.
        writeAudio ("in.wav", pulses (1, 1.0, 48000.0), 48000.0);
        writeAudio ("side44.wav", pulses (1, 1.0, 44100.0), 44100.0);
        // Three channels, which the tool is expected to refuse as "has 3 channels".
        writeAudio ("three.wav", pulses (3, 0.2, 48000.0), 48000.0);
        // A .wav name with text inside, so the rejection must come from the content and not the
        // extension.
        file ("text.wav").replaceWithText ("this is not audio");
        file ("a-folder").createDirectory();

        juce::MemoryBlock blob;
        // A well-formed binary XML blob whose root tag is not the Tamberlo one used in deep.state,
        // so the framing reads and the content is wrong.
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), blob);
        file ("other.state").replaceWithData (blob.getData(), blob.getSize());
        // Starts with the same four-byte marker that deep.state is framed with below, followed by
        // bytes that are not a length and XML.
        file ("garbage.state").replaceWithText ("VC2!garbage");

        // Nested far deeper than any state: an XML parser that recursed through it would run out of stack.
        const auto deep = juce::String ("<Tamberlo>") + juce::String::repeatedString ("<a>", 300000);
        // Builds the blob by hand: the marker, the UTF-8 length as a 32-bit number, then the text
        // with its terminating zero byte, hence the + 1.
        blob.reset();
        blob.append ("VC2!", 4);
        // swapIfBigEndian stores the length little-endian on any host; here it is 10 bytes for
        // "<Tamberlo>" plus 300000 × 3, so 900010.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) deep.getNumBytesAsUTF8());
        blob.append (&length, 4);
        blob.append (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
        file ("deep.state").replaceWithData (blob.getData(), blob.getSize());
    }
};

TEST_F (ToolErrors, failCleanlyNamingTheProblemAndLeaveNoOutput)
{
    // Each case pairs the arguments that provoke one failure with a fragment the single stderr
    // line must contain.
    struct Case { juce::StringArray args; const char* expected; };
    // The three invalid states fail in different ways (bad framing, foreign root, extreme nesting)
    // but must all produce one message.
    const Case cases[] {
        { { "missing.wav" },                                  "missing.wav: no such file" },
        { { "a-folder" },                                     "a-folder: is a folder" },
        { { "text.wav" },                                     "text.wav: not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { "three.wav" },                                    "three.wav: has 3 channels" },
        { { "in.wav", "--sidechain", "side44.wav" },          "side44.wav: sample rate 44100 Hz differs from the input's 48000 Hz" },
        { { "in.wav", "--sidechain", "missing.wav" },         "missing.wav: no such file" },
        { { "in.wav", "--learn-target", "text.wav" },         "text.wav: not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { "in.wav", "--learn-target", "in.wav", "--learn-sidechain", "in.wav" },
          "--learn-sidechain gives the sidechain of the --learn-bleed FILE just before it" },
        { { "in.wav", "--learn-bleed", "in.wav", "--learn-sidechain", "side44.wav" },
          "side44.wav: sample rate 44100 Hz differs from in.wav's 48000 Hz" },
        { { "in.wav", "--state", "garbage.state" },           "garbage.state: not a valid Tamberlo state" },
        { { "in.wav", "--state", "other.state" },             "other.state: not a valid Tamberlo state" },
        { { "in.wav", "--state", "deep.state" },              "deep.state: not a valid Tamberlo state" },
        { { "in.wav", "--state", "missing.state" },           "missing.state: no such file" },
        { { "in.wav", "--hits", "no-such-folder/h.csv" },     "no-such-folder/h.csv: cannot be written" },
        { { "in.wav", "--midi", "a-folder" },                 "a-folder: cannot be written" },
        { { "in.wav", "--audio", "in.wav" },                  "in.wav: cannot be written: the run reads it" },
        { { "in.wav", "--midi", "out.csv" },                  "out.csv: cannot be written: the run reads it or writes it already" },
        { { "in.wav", "--audio", "out.mp3" },                 "out.mp3: cannot be written" },
        { { "in.wav", "--set", "treshold=-20" },              "unknown parameter 'treshold'; the parameter IDs are threshold, sensitivity" },
        { { "in.wav", "--set", "threshold=loud" },            "threshold takes a number from -60 to 0 dB" },
        { { "in.wav", "--set", "threshold=-90" },             "threshold takes a number from -60 to 0 dB" },
        { { "in.wav", "--set", "outputMode=1.5e9" },          "outputMode takes a choice from 0 to 2 (0 Processed, 1 Listen Detection, 2 MIDI Only)" },
        { { "in.wav", "--program", "Cowbell" },               "no factory program 'Cowbell'; the programs are 0 \"Default\"" },
        { { "in.wav", "--block", "0" },                       "--block takes a whole number from 1 to 16384" },
        { { "in.wav", "--frobnicate" },                       "unknown option --frobnicate" },
        { { "--midi", "x.mid" },                              "--midi needs an INPUT file" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        // Only options the case does not set are added. For example, "--midi out.csv" keeps its
        // own target and still gets "--hits out.csv" beside it, and that collision is the failure
        // it expects.
        for (const auto& [option, target] : { std::pair { "--midi", "out.mid" }, { "--hits", "out.csv" },
                                             { "--audio", "out.wav" }, { "--save-state", "out.state" } })
            if (! args.contains (option))
                args.addArray ({ option, target });

        // Each case runs in the same folder, so a case that left a file behind would also change
        // the listing the later cases compare against.
        expectCleanFailure (args, c.expected);
    }
}
