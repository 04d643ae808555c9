/*
 * Checks how the processor saves and restores its state: parameters, then a PROFILES element
 * holding each learned profile as a count plus per-band means, the learned bounds and the program,
 * then a LEARNED_HITS element. Tests save with getStateInformation, restore with
 * setStateInformation, and inspect the editor link, which shows restored learning at once, and the
 * engine, which takes it over at its next prepareToPlay. Malformed, non-finite or partial fields
 * are read one by one, falling back to empty profiles or keeping current values; an unreadable
 * blob changes nothing, and states lacking newer elements still load.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    /** An instance that learned three target hits (means 1.5, 2.5, ... per band) and nothing as bleed. */
    void learnThreeTargetHits (TamberloProcessor& p)
    {
        p.prepareToPlay (48000.0, 512);
        SoundProfile target;
        // Band i sums to 1.5 × (i − 12) over three hits, so its mean is 0.5 × (i − 12): −6.0 for
        // band 0 and 5.5 for band 23.
        for (int i = 0; i < numBands; ++i)
            target.sum[(size_t) i] = 3.0f * ((float) i - 12.0f) * 0.5f;
        target.count = 3;
        setLearnedState (p, target, {}, -21.5f, -9.25f);
        // One silent block publishes the learned state that was set directly on the engine.
        processSilence (p);
    }

    // A minimal state: a threshold of -20 and one PROFILES element carrying the given attributes.
    juce::String profilesXml (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tamberlo><PARAM id=\"threshold\" value=\"-20.0\"/>"
               "<PROFILES " + attributes + "/></Tamberlo>";
    }

    // Joins copies of one value with commas; numbers (3, "1.0") gives 1.0,1.0,1.0.
    juce::String numbers (int count, const char* value)
    {
        juce::StringArray pieces;
        for (int i = 0; i < count; ++i)
            pieces.add (value);
        return pieces.joinIntoString (",");
    }
}

TEST (StatePersistence, learnedStateRoundTripsAndIsVisibleBeforeAnyBlock)
{
    TamberloProcessor original;
    setParameter (original, "threshold", -22.5f);
    // Choosing program 0 may reset parameters, so the threshold is set again afterwards and the
    // saved value is -22.5.
    original.setCurrentProgram (0);
    setParameter (original, "threshold", -22.5f);
    learnThreeTargetHits (original);
    const auto blob = saveState (original);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* profiles = xml->getChildByName ("PROFILES");
    ASSERT_NE (profiles, nullptr);
    // The profiles close the state, followed only by the learned hits with their levels.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 2), profiles);
    EXPECT_TRUE (xml->getChildElement (xml->getNumChildElements() - 1)->hasTagName ("LEARNED_HITS"));
    EXPECT_EQ (profiles->getStringAttribute ("targetCount"), "3");
    // Means, not sums, are written with four decimals: band 0, with a sum of -18 over 3 hits,
    // gives -6.0000.
    EXPECT_TRUE (profiles->getStringAttribute ("target").startsWith ("-6.0000,-5.5000,"));
    EXPECT_EQ (profiles->getStringAttribute ("rejectCount"), "0");
    // An unlearned bleed profile still writes all 24 bands, each as zero.
    EXPECT_EQ (profiles->getStringAttribute ("reject"), numbers (24, "0.0000"));
    EXPECT_EQ (profiles->getDoubleAttribute ("learnedMin"), -21.5);
    EXPECT_EQ (profiles->getDoubleAttribute ("learnedMax"), -9.25);
    EXPECT_EQ (profiles->getIntAttribute ("program"), 0);

    // Restored without any block processed: the editor link must already show a count of 3 and
    // band 23's mean of 5.5.
    TamberloProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (restored.getEditorLink().getTarget().count.load(), 3);
    EXPECT_NEAR (restored.getEditorLink().getTarget().mean[23].load(), 5.5f, 1e-4);
    EXPECT_EQ (restored.getEditorLink().getBleed().count.load(), 0);
    EXPECT_EQ (restored.getEditorLink().getLearnedMin(), -21.5f);
    EXPECT_NEAR (parameterValue (restored, "threshold"), -22.5f, 1e-4);

    // The engine picks the learned state up at its next preparation, and saving again gives the same bytes.
    restored.prepareToPlay (48000.0, 512);
    EXPECT_EQ (restored.engine.targetProfile.count, 3);
    // Means turn back into sums by multiplying by the count: -6 × 3 = -18.
    EXPECT_FLOAT_EQ (restored.engine.targetProfile.sum[0], -18.0f);
    EXPECT_EQ (saveState (restored), blob);
}

TEST (StatePersistence, blobLayoutIsMagicLengthXmlAndAZeroByte)
{
    TamberloProcessor p;
    const auto blob = saveState (p);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts only the text: the total size minus 4 bytes of magic, 4 bytes of
    // length and the trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("<Tamberlo>"));
    // The XML is written as a single line after the declaration, with no line breaks.
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (StatePersistence, malformedProfilesGiveEmptyProfilesWithoutTouchingTheOther)
{
    struct Case { juce::String attributes; int targetCount, bleedCount; };
    // Only the broken profile is emptied: 23 or 25 band values, or a zero, non-numeric or negative
    // count, all give a target count of 0, while a well-formed reject keeps its count; in the last
    // case a reject of non-numbers still keeps its count of 1.
    const Case cases[] {
        { "targetCount=\"4\" target=\"" + numbers (23, "1.0") + "\" rejectCount=\"2\" reject=\"" + numbers (24, "2.0") + "\"", 0, 2 },
        { "targetCount=\"0\" target=\"" + numbers (24, "1.0") + "\" rejectCount=\"2\" reject=\"" + numbers (24, "2.0") + "\"", 0, 2 },
        { "targetCount=\"x\" target=\"" + numbers (24, "1.0") + "\"", 0, 0 },
        { "targetCount=\"-3\" target=\"" + numbers (24, "1.0") + "\"", 0, 0 },
        { "targetCount=\"2\" target=\"" + numbers (25, "1.0") + "\" rejectCount=\"1\" reject=\"" + numbers (24, "abc") + "\"", 0, 1 },
    };

    for (const auto& c : cases)
    {
        TamberloProcessor p;
        p.setStateInformation (stateBlob (profilesXml (c.attributes)).getData(), (int) stateBlob (profilesXml (c.attributes)).getSize());
        EXPECT_EQ (p.getEditorLink().getTarget().count.load(), c.targetCount) << c.attributes;
        EXPECT_EQ (p.getEditorLink().getBleed().count.load(), c.bleedCount) << c.attributes;
        // The threshold is still restored, so a bad profile does not stop the rest of the state
        // from loading.
        EXPECT_NEAR (parameterValue (p, "threshold"), -20.0f, 1e-4);
        EXPECT_EQ (p.getEditorLink().getLearnedMin(), 100.0f); // missing reads as nothing learned
    }
}

TEST (StatePersistence, blobWithoutProfilesKeepsTheLearnedSounds)
{
    TamberloProcessor p;
    learnThreeTargetHits (p);
    p.setCurrentProgram (4);

    // There is no PROFILES element at all: parameters are applied, but the learned target and the
    // chosen program 4 are kept.
    const auto blob = stateBlob ("<Tamberlo><PARAM id=\"threshold\" value=\"-12.0\"/></Tamberlo>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (parameterValue (p, "threshold"), -12.0f, 1e-4);
    EXPECT_EQ (p.getEditorLink().getTarget().count.load(), 3);
    EXPECT_EQ (p.getCurrentProgram(), 4);
}

TEST (StatePersistence, aParameterTheStateDoesNotNameTakesItsDefault)
{
    // As an older state, saved before detectMode existed, is read after Precise was chosen.
    TamberloProcessor p;
    setParameter (p, "detectMode", 1.0f);
    setParameter (p, "mix", 40.0f);

    const auto blob = stateBlob ("<Tamberlo><PARAM id=\"threshold\" value=\"-12.0\"/></Tamberlo>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (parameterValue (p, "threshold"), -12.0f, 1e-4);
    // detectMode and mix take their defaults, 0 (classic) and 100, rather than keeping the 1 and
    // 40 set before the restore.
    EXPECT_EQ (parameterValue (p, "detectMode"), 0.0f);
    EXPECT_EQ (parameterValue (p, "mix"), 100.0f);
    EXPECT_EQ (p.parameterRefs.snapshot().detectMode, DetectMode::classic);

    // A fresh instance loading it saves the default as a value, not as an entry without one.
    TamberloProcessor fresh;
    fresh.setStateInformation (blob.getData(), (int) blob.getSize());
    const auto saved = saveState (fresh);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // Found by its id attribute among the PARAM children.
    const auto* detectMode = xml->getChildByAttribute ("id", "detectMode");
    ASSERT_NE (detectMode, nullptr);
    EXPECT_TRUE (detectMode->hasAttribute ("value"));
    EXPECT_EQ (detectMode->getDoubleAttribute ("value", -1.0), 0.0);
}

TEST (StatePersistence, invalidBlobsChangeNothing)
{
    TamberloProcessor p;
    learnThreeTargetHits (p);
    setParameter (p, "threshold", -33.0f);
    const auto before = saveState (p);

    // Every blob is refused: a wrong first magic byte, a wrong root tag, an unclosed root, four
    // bytes with no room for a length field, and an empty block.
    auto wrongMagic = stateBlob (profilesXml ("targetCount=\"1\""));
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    const juce::MemoryBlock blobs[] {
        wrongMagic,
        stateBlob ("<Other><PARAM id=\"threshold\" value=\"-10\"/><PROFILES targetCount=\"0\"/></Other>"),
        stateBlob ("<Tamberlo><PARAM id=\"threshold\" value=\"-10\"/>"),
        juce::MemoryBlock ("VC2!", 4),
        juce::MemoryBlock(),
    };

    for (const auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        // The saved bytes, including the learned profile and the threshold of -33, must not
        // change.
        EXPECT_EQ (saveState (p), before);
    }
}

TEST (StatePersistence, savedMeansBecomeSumsAndLearningContinuesTheAverage)
{
    // Saved means are multiplied by the count: -12.3456 × 10 = -123.456 in every band.
    const auto profile = TamberloProcessor::parseProfile (numbers (24, "-12.3456"), 10);
    EXPECT_EQ (profile.count, 10);
    EXPECT_NEAR (profile.sum[7], -123.456f, 1e-3);

    TamberloProcessor p;
    const auto blob = stateBlob (profilesXml ("targetCount=\"10\" target=\"" + numbers (24, "-12.3456") + "\" program=\"42\""));
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // The program number is taken from PROFILES as it was stored.
    EXPECT_EQ (p.getCurrentProgram(), 42);
    p.prepareToPlay (48000.0, 512);
    EXPECT_NEAR (p.engine.targetProfile.sum[0], -123.456f, 1e-3);
}

TEST (StatePersistence, nonFiniteNumbersInASharedFileAreIgnored)
{
    TamberloProcessor p;
    setParameter (p, "gateRange", -40.0f);
    // Each non-finite field falls back on its own: the NaN gateRange keeps -40, band 23 of the
    // target reads 0 while the other bands and the count of 2 survive, the all-infinite reject
    // gives zero means, and the learned bounds return to the nothing-learned 100 and -100.
    const auto blob = stateBlob ("<Tamberlo><PARAM id=\"gateRange\" value=\"nan\"/><PARAM id=\"threshold\" value=\"-15\"/>"
                                 "<PROFILES targetCount=\"2\" target=\"" + numbers (23, "1.0") + ",nan\" rejectCount=\"1\" reject=\""
                                 + numbers (24, "inf") + "\" learnedMin=\"nan\" learnedMax=\"-inf\"/></Tamberlo>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_NEAR (parameterValue (p, "gateRange"), -40.0f, 1e-4);
    EXPECT_NEAR (parameterValue (p, "threshold"), -15.0f, 1e-4);
    EXPECT_EQ (p.getEditorLink().getTarget().count.load(), 2);
    EXPECT_EQ (p.getEditorLink().getTarget().mean[23].load(), 0.0f);
    EXPECT_FLOAT_EQ (p.getEditorLink().getTarget().mean[0].load(), 1.0f);
    EXPECT_EQ (p.getEditorLink().getBleed().mean[0].load(), 0.0f);
    EXPECT_EQ (p.getEditorLink().getLearnedMin(), 100.0f);
    EXPECT_EQ (p.getEditorLink().getLearnedMax(), -100.0f);
}

TEST (StatePersistence, aRestoreAndAClearWaitingForTheSameBlockEndEmpty)
{
    TamberloProcessor source;
    learnThreeTargetHits (source);
    const auto blob = saveState (source);

    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // The restore and the clear both wait for the next block; the clear is applied last, so the
    // target ends empty in both the engine and the editor link.
    p.getEditorLink().requestClearTarget();
    processSilence (p);
    EXPECT_EQ (p.engine.targetProfile.count, 0);
    EXPECT_EQ (p.getEditorLink().getTarget().count.load(), 0);
}

TEST (StatePersistence, learnedHitsWithTheirAttackRoundTripAndOlderStatesWithoutThemLoad)
{
    LearnedState learned;
    LearnedHit hit;
    // Band b holds b − 11.5, so band 23 holds 11.5.
    for (size_t b = 0; b < hit.features.size(); ++b)
        hit.features[b] = (float) b - 11.5f;
    // Levels rise by 0.5 dB per hit, so the oldest survivor is hit 6 at -37 dB and the newest is
    // hit 69 at -5.5 dB.
    for (int i = 0; i < 70; ++i) // more than the ring keeps: the latest 64 survive
    {
        hit.levelDb = -40.0f + 0.5f * (float) i;
        hit.riseDb = 10.0f + 0.1f * (float) i;
        learned.targetHits.add (hit);
    }
    // Bleed learned with the sidechain heard keeps its level there; without one, there is none to keep.
    hit.levelDb = -33.0f;
    hit.sidechainDb = -21.25f;
    learned.bleedHits.add (hit);
    hit.sidechainDb = unheardSidechainDb;
    learned.bleedHits.add (hit);
    auto& attack = learned.targetHits.attack;
    attack.length = 384;
    attack.sampleRate = 48000.0;
    attack.levelDb = -6.5f;
    // A chirp plus a tiny per-sample ramp, compared exactly after the restore, so any rounding in
    // how the attack is saved fails the test.
    for (int32_t i = 0; i < attack.length; ++i)
        attack.samples[(size_t) i] = 0.3f * std::sin (0.01f * (float) (i * i)) + 1.0e-7f * (float) i;
    TamberloProcessor original;
    // The learned hits and attack are handed to the editor link without running the engine, and
    // saving includes them.
    original.getEditorLink().restore (learned);
    const auto blob = saveState (original);

    TamberloProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    restored.prepareToPlay (48000.0, 512);
    const auto& target = restored.engine.targetHits;
    ASSERT_EQ (target.count, LearnedHits::capacity);
    std::vector<float> levels;
    target.forEach ([&levels] (const LearnedHit& h) { levels.push_back (h.levelDb); });
    EXPECT_FLOAT_EQ (levels.front(), -37.0f);
    EXPECT_FLOAT_EQ (levels.back(), -5.5f);
    EXPECT_NEAR (target.hits[0].features[23], 11.5f, 1e-3);
    const auto& bleed = restored.engine.bleedHits;
    ASSERT_EQ (bleed.count, 2);
    EXPECT_FLOAT_EQ (bleed.hits[0].sidechainDb, -21.25f);
    EXPECT_FLOAT_EQ (bleed.hits[1].sidechainDb, unheardSidechainDb);
    // The target hits were added before any sidechain level was set, and they read back as
    // unheardSidechainDb.
    EXPECT_FLOAT_EQ (target.hits[0].sidechainDb, unheardSidechainDb);
    const auto& restoredAttack = target.attack;
    ASSERT_EQ (restoredAttack.length, attack.length);
    EXPECT_EQ (restoredAttack.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (restoredAttack.levelDb, -6.5f);
    EXPECT_TRUE (std::equal (attack.samples.begin(), attack.samples.begin() + attack.length, restoredAttack.samples.begin()));
    // Only the target attack was filled in, so the bleed attack comes back with length 0.
    EXPECT_EQ (restored.engine.bleedHits.attack.length, 0);
    EXPECT_EQ (saveState (restored), blob);

    // A state written before the attack was kept: the hits load, with no attack.
    auto withoutAttack = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (withoutAttack, nullptr);
    withoutAttack->getChildByName ("LEARNED_HITS")->deleteAllChildElementsWithTagName ("ATTACK");
    juce::MemoryBlock beforeAttack;
    // Written back through copyXmlToBinary, so the edited state keeps the framework's binary
    // layout.
    juce::AudioProcessor::copyXmlToBinary (*withoutAttack, beforeAttack);
    TamberloProcessor fromBeforeAttack;
    fromBeforeAttack.setStateInformation (beforeAttack.getData(), (int) beforeAttack.getSize());
    fromBeforeAttack.prepareToPlay (48000.0, 512);
    EXPECT_EQ (fromBeforeAttack.engine.targetHits.count, LearnedHits::capacity);
    EXPECT_EQ (fromBeforeAttack.engine.targetHits.attack.length, 0);

    // A state written before the learned hits were kept: the profiles load, and no hit is learned.
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    // Removing LEARNED_HITS leaves the profiles in place, so the engine starts with no hits of
    // either kind.
    xml->deleteAllChildElementsWithTagName ("LEARNED_HITS");
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    TamberloProcessor fromOlder;
    fromOlder.setStateInformation (older.getData(), (int) older.getSize());
    fromOlder.prepareToPlay (48000.0, 512);
    EXPECT_EQ (fromOlder.engine.targetHits.count, 0);
    EXPECT_EQ (fromOlder.engine.bleedHits.count, 0);
}
