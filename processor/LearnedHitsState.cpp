/*
 * Stores learned hits and attack templates as child nodes of one tree and reads them back,
 * checking each value. Floats are written as text, levels and features to 3 decimals. Reading
 * clears both rings first, then rebuilds them child by child. Any child with a bad value is
 * dropped on its own, without failing the whole load.
 */
#include "LearnedHitsState.h"

namespace tamberlo
{

const juce::Identifier learnedHitsTag ("LEARNED_HITS");

namespace
{
    // These names are the saved format; renaming one stops older states from loading.
    const juce::Identifier hitTag ("HIT"), kindId ("kind"), levelId ("level"), riseId ("rise"), featuresId ("features"),
                               sidechainId ("sidechain");
    const juce::Identifier attackTag ("ATTACK"), rateId ("rate"), samplesId ("samples");

    bool readFinite (const juce::var& value, float& result)
    {
        // A missing property converts to 0, so isVoid is needed to tell a missing value from a
        // real 0. Values beyond ±1e6, such as 2e6, are rejected.
        const double v = value;
        if (value.isVoid() || ! std::isfinite (v) || std::abs (v) > 1.0e6)
            return false;
        result = (float) v;
        return true;
    }

    juce::ValueTree attackToTree (const AttackTemplate& attack, const char* kind)
    {
        juce::StringArray samples;
        for (int32_t i = 0; i < attack.length; ++i)
            samples.add (juce::String (attack.samples[(size_t) i], 8, true)); // nine significant digits: exact

        juce::ValueTree child (attackTag);
        child.setProperty (kindId, kind, nullptr);
        child.setProperty (rateId, attack.sampleRate, nullptr);
        child.setProperty (levelId, juce::String (attack.levelDb, 3), nullptr);
        child.setProperty (samplesId, samples.joinIntoString (","), nullptr);
        return child;
    }

    /** The attack a child holds, or an empty one when any of its values is missing or unusable. */
    AttackTemplate attackFromTree (const juce::ValueTree& child)
    {
        AttackTemplate attack;
        juce::StringArray samples;
        samples.addTokens (child[samplesId].toString(), ",", {});
        const double rate = child[rateId];
        float level = 0.0f;
        // Too many samples, none at all, or a rate that is non-finite or 0 or below gives an empty
        // attack.
        if (samples.isEmpty() || samples.size() > AttackTemplate::capacity || ! std::isfinite (rate) || rate <= 0.0
            || ! readFinite (child[levelId], level))
            return {};

        // A single bad sample discards the whole attack, not just that sample. The length is set
        // only after every sample has parsed.
        for (int i = 0; i < samples.size(); ++i)
            if (! readFinite (samples[i].getDoubleValue(), attack.samples[(size_t) i]))
                return {};
        attack.length = samples.size();
        attack.sampleRate = rate;
        attack.levelDb = level;
        return attack;
    }
}

juce::ValueTree learnedHitsToTree (const LearnedHits& target, const LearnedHits& bleed)
{
    juce::ValueTree tree (learnedHitsTag);
    // Target is written first, so its children come before bleed's.
    for (const auto& [hits, kind] : { std::pair { &target, "target" }, { &bleed, "bleed" } })
    {
        // The init-capture copies kind because C++17 lambdas cannot capture a structured binding.
        hits->forEach ([&tree, kind = kind] (const LearnedHit& hit)
        {
            juce::StringArray features;
            for (const auto value : hit.features)
                features.add (juce::String (value, 3));

            juce::ValueTree child (hitTag);
            child.setProperty (kindId, kind, nullptr);
            child.setProperty (levelId, juce::String (hit.levelDb, 3), nullptr);
            child.setProperty (riseId, juce::String (hit.riseDb, 3), nullptr);
            child.setProperty (featuresId, features.joinIntoString (","), nullptr);
            // The sidechain level is written only when it was heard; a missing value reads back as
            // unheard.
            if (hit.sidechainDb > unheardSidechainDb)
                child.setProperty (sidechainId, juce::String (hit.sidechainDb, 3), nullptr);
            tree.appendChild (child, nullptr);
        });
        // An attack is written only when it has samples.
        if (hits->attack.length > 0)
            tree.appendChild (attackToTree (hits->attack, kind), nullptr);
    }
    return tree;
}

void learnedHitsFromTree (const juce::ValueTree& tree, LearnedHits& target, LearnedHits& bleed)
{
    // Cleared first, so a tree without children loads empty rings.
    target.clear();
    bleed.clear();

    AttackTemplate targetAttack, bleedAttack;
    for (const auto& child : tree)
    {
        if (child.hasType (attackTag))
        {
            const auto kind = child[kindId].toString();
            if (kind == "target" || kind == "bleed")
                (kind == "target" ? targetAttack : bleedAttack) = attackFromTree (child);
            continue;
        }
        if (! child.hasType (hitTag))
            continue;

        LearnedHit hit;
        juce::StringArray features;
        features.addTokens (child[featuresId].toString(), ",", {});
        // The feature count must equal numBands exactly.
        if (features.size() != numBands || ! readFinite (child[levelId], hit.levelDb) || ! readFinite (child[riseId], hit.riseDb))
            continue;

        bool usable = true;
        for (int b = 0; b < numBands && usable; ++b)
            usable = readFinite (features[b].getDoubleValue(), hit.features[(size_t) b]);
        if (! usable)
            continue;
        // Learned without a sidechain, or in a state saved before it was kept.
        if (! readFinite (child[sidechainId], hit.sidechainDb))
            hit.sidechainDb = unheardSidechainDb;

        const auto kind = child[kindId].toString();
        // A hit with any other kind is dropped. Hits are added in the order saved.
        if (kind == "target")
            target.add (hit);
        else if (kind == "bleed")
            bleed.add (hit);
    }
    // The attacks are assigned once all the children have been read.
    target.attack = targetAttack;
    bleed.attack = bleedAttack;
}

} // namespace tamberlo
