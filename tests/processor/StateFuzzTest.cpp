// Saved states are files that users share: whatever bytes arrive, restoring must neither crash nor hang,
// and a blob the processor cannot read must leave the instance exactly as it was.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // The length is drawn from 0 to maxLength inclusive, so empty blobs occur as well.
    juce::MemoryBlock randomBytes (juce::Random& random, int maxLength)
    {
        juce::MemoryBlock block ((size_t) random.nextInt (maxLength + 1));
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    }

    // Takes the valid blob by value and damages the copy in one of five ways; only truncation
    // changes its size.
    juce::MemoryBlock mutate (juce::Random& random, juce::MemoryBlock block)
    {
        auto* bytes = static_cast<uint8_t*> (block.getData());
        const int size = (int) block.getSize();

        switch (random.nextInt (5))
        {
            case 0: // flip a few bits
                // Runs 1 to 8 times, each time flipping one random bit of one random byte anywhere
                // in the blob, header included.
                for (int i = 1 + random.nextInt (8); --i >= 0;)
                    bytes[random.nextInt (size)] ^= (uint8_t) (1u << random.nextInt (8));
                break;
            case 1: // truncate
                // The new length is 0 to size minus 1, so the blob always gets shorter.
                block.setSize ((size_t) random.nextInt (size), false);
                break;
            case 2: // a length field that lies: huge, negative, zero or slightly off
            {
                // Bytes 4 to 7 hold the stated text length, which for a valid blob is size minus 9
                // (4 bytes magic, 4 bytes length, 1 trailing zero); the fifth entry overstates it
                // by 1 to 100.
                const int32_t lengths[] { 0x7fffffff, -1, -100000, 0, size - 9 + 1 + random.nextInt (100), random.nextInt (size) };
                const auto length = lengths[random.nextInt (6)];
                std::memcpy (bytes + 4, &length, 4);
                break;
            }
            case 3: // overwrite a stretch with bytes that are not UTF-8
                // A run of 1 to 16 bytes in the range 0x80 to 0xFF, cut off at the end of the
                // blob; it can land in the header too.
                for (int i = random.nextInt (size), end = std::min (size, i + 1 + random.nextInt (16)); i < end; ++i)
                    bytes[i] = (uint8_t) (0x80 + random.nextInt (0x80));
                break;
            default: // splice a number that is not finite or absurdly large over a digit
            {
                const juce::String texts[] { "nan", "inf", "-inf", "1e39", "-1e300", "4294967296", "-2147483647" };
                const auto text = texts[random.nextInt (7)];
                // The offset starts past the 8-byte header and ends before the trailing zero, so
                // only the text changes; the guard skips blobs too small to hold the word.
                const int at = 8 + random.nextInt (std::max (size - 8 - text.length(), 1));
                if (at + text.length() < size)
                    std::memcpy (bytes + at, text.toRawUTF8(), (size_t) text.length());
                break;
            }
        }
        return block;
    }

    juce::MemoryBlock craftedXml (juce::Random& random)
    {
        switch (random.nextInt (4))
        {
            case 0: // deep nesting
            {
                // Up to 2000 nested unknown elements inside a valid root.
                const int depth = 1 + random.nextInt (2000);
                juce::MemoryOutputStream out;
                out << "<Tamberlo>";
                for (int i = 0; i < depth; ++i) out << "<a>";
                for (int i = 0; i < depth; ++i) out << "</a>";
                out << "</Tamberlo>";
                return stateBlob (out.toString());
            }
            case 1: // a giant attribute value
                // Up to 4096 nines as the threshold, and a target list of 1 to 64 values ending in
                // a comma, so parsing meets both an oversized number and lists of varying length.
                return stateBlob ("<Tamberlo><PARAM id=\"threshold\" value=\"" + juce::String::repeatedString ("9", 1 + random.nextInt (4096))
                                  + "\"/><PROFILES targetCount=\"3\" target=\"" + juce::String::repeatedString ("1,", 1 + random.nextInt (64)) + "\"/></Tamberlo>");
            case 2: // non-finite and huge numbers everywhere
            {
                // Every numeric field (parameter values, counts, band lists, learned bounds and
                // program) is drawn from non-finite values and values at or near float and int
                // limits; the same band list also serves as the reject profile.
                const juce::String values[] { "nan", "inf", "-inf", "1e38", "-1e38", "3.4e38", "2147483647" };
                juce::StringArray target;
                for (int i = 0; i < numBands; ++i)
                    target.add (values[random.nextInt (7)]);
                return stateBlob ("<Tamberlo><PARAM id=\"" + juce::String (random.nextBool() ? "mix" : "gateRange") + "\" value=\""
                                  + values[random.nextInt (7)] + "\"/><PARAM id=\"threshold\" value=\"" + values[random.nextInt (7)]
                                  + "\"/><PROFILES targetCount=\"" + values[random.nextInt (7)] + "\" target=\"" + target.joinIntoString (",")
                                  + "\" rejectCount=\"2147483647\" reject=\"" + target.joinIntoString (",") + "\" learnedMin=\""
                                  + values[random.nextInt (7)] + "\" learnedMax=\"" + values[random.nextInt (7)] + "\" program=\""
                                  + values[random.nextInt (7)] + "\"/></Tamberlo>");
            }
            default: // many children and unknown elements
            {
                juce::MemoryOutputStream out;
                out << "<Tamberlo>";
                // Up to 299 parameters with unknown ids, each followed by an unknown element, then
                // an empty PROFILES element and a second one that gives only a count.
                for (int i = random.nextInt (300); --i >= 0;)
                    out << "<PARAM id=\"p" << i << "\" value=\"" << random.nextFloat() << "\"/><X/>";
                out << "<PROFILES/><PROFILES targetCount=\"1\"/></Tamberlo>";
                return stateBlob (out.toString());
            }
        }
    }

    /** Every parameter finite and inside its range, the published learned state free of NaN. */
    void expectSaneState (TamberloProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            // Each parameter is assumed to be ranged; the raw value is in the parameter's own
            // units, so it is checked against the range's start and end rather than 0 to 1.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const float value = p.parameters.getRawParameterValue (ranged->getParameterID())->load();
            ASSERT_TRUE (std::isfinite (value)) << ranged->getParameterID();
            ASSERT_GE (value, ranged->getNormalisableRange().start) << ranged->getParameterID();
            ASSERT_LE (value, ranged->getNormalisableRange().end) << ranged->getParameterID();
        }
        for (const auto* summary : { &p.getEditorLink().getTarget(), &p.getEditorLink().getBleed() })
            for (const auto& mean : summary->mean)
                ASSERT_FALSE (std::isnan (mean.load()));
        ASSERT_FALSE (std::isnan (p.getEditorLink().getLearnedMin()));
        ASSERT_FALSE (std::isnan (p.getEditorLink().getLearnedMax()));
    }
}

TEST (StateFuzz, randomAndMutatedBlobsNeverCrashAndInvalidOnesChangeNothing)
{
    // The base blob is a real saved state with a learned target (band sums 0 to 23, count 2) and
    // learned bounds of -20 and -5, published by one silent block before saving.
    TamberloProcessor source;
    source.prepareToPlay (48000.0, 512);
    SoundProfile target;
    for (int i = 0; i < numBands; ++i)
        target.sum[(size_t) i] = (float) i;
    target.count = 2;
    setLearnedState (source, target, {}, -20.0f, -5.0f);
    processSilence (source);
    const auto valid = saveState (source);

    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    // A fixed seed gives every run the same 100000 blobs, so a failure names a blob index that can
    // be replayed.
    juce::Random random (20261214);
    auto before = saveState (p);
    int invalid = 0;

    for (int i = 0; i < 100000; ++i)
    {
        juce::MemoryBlock blob;
        // One tenth raw random bytes, one tenth crafted XML, and the rest mutations of the valid
        // state.
        const int kind = random.nextInt (10);
        if (kind == 0)
            blob = randomBytes (random, 512);
        else if (kind == 1)
            blob = craftedXml (random);
        else
            blob = mutate (random, valid);

        // Readability is judged separately, through readStateXml and the root tag, before the
        // processor sees the blob.
        const bool readable = [&]
        {
            const auto xml = TamberloProcessor::readStateXml (blob.getData(), (int) blob.getSize());
            return xml != nullptr && xml->hasTagName ("Tamberlo");
        }();

        p.setStateInformation (blob.getData(), (int) blob.getSize());

        if (! readable || (i % 97) == 0)
        {
            const auto after = saveState (p);
            if (! readable)
            {
                ++invalid;
                // An unreadable blob must leave the saved bytes identical to the snapshot taken
                // after the previous blob.
                ASSERT_EQ (after, before) << "blob " << i << " was not readable but changed the state";
            }
            before = after;
        }
        else
        {
            // A readable blob may change the state, so the snapshot is renewed after every blob.
            before = saveState (p);
        }

        if ((i % 101) == 0)
        {
            // A short silent block passes restored values on to the engine and editor link; the
            // snapshot is then taken again, because the block can change what gets saved.
            processSilence (p, 64);
            expectSaneState (p);
            before = saveState (p);
        }
    }
    // Makes sure the rejection path ran many times, not just once or twice.
    EXPECT_GT (invalid, 1000);
}

TEST (StateFuzz, extremeBlobsAreRejectedOrReadWithoutExhaustingTheStack)
{
    TamberloProcessor p;
    const auto before = saveState (p);

    juce::MemoryOutputStream deep;
    deep << "<Tamberlo>";
    // 200000 nested elements, each with an attribute whose quoted value contains a closing
    // sequence; readStateXml has to refuse this depth rather than recurse through it.
    for (int i = 0; i < 200000; ++i) deep << "<a x='/>'>";
    for (int i = 0; i < 200000; ++i) deep << "</a>";
    deep << "</Tamberlo>";

    // The second blob has a threshold made of 4 << 20, or 4194304, sevens: it is readable, so it
    // gets applied.
    const juce::MemoryBlock blobs[] {
        stateBlob (deep.toString()),
        stateBlob ("<Tamberlo><PARAM id=\"threshold\" value=\"" + juce::String::repeatedString ("7", 4 << 20) + "\"/></Tamberlo>"),
    };
    for (const auto& blob : blobs)
        p.setStateInformation (blob.getData(), (int) blob.getSize());

    // The deep blob is refused outright, so only the second blob changes the state.
    EXPECT_EQ (TamberloProcessor::readStateXml (blobs[0].getData(), (int) blobs[0].getSize()), nullptr);
    EXPECT_NE (saveState (p), before);            // the second blob is valid: an absurd number clamps to the range
    EXPECT_EQ (parameterValue (p, "threshold"), 0.0f);
}
