// Saving and restoring an instance: the parameter tree plus the learned sounds in a "PROFILES" element.
#include "TamberloProcessor.h"

namespace tamberlo
{

namespace
{
    const juce::Identifier profilesTag ("PROFILES");

    // Saved states are files users share: a non-finite number would poison every later match, so it reads as unset.
    float finiteOr (double value, float fallback)
    {
        return std::isfinite (value) && std::abs (value) <= std::numeric_limits<float>::max() ? (float) value : fallback;
    }
}

juce::String TamberloProcessor::formatProfile (const ProfileSummary& summary)
{
    juce::StringArray pieces;
    for (const auto& value : summary.mean)
        pieces.add (juce::String (value.load(), 4));
    return pieces.joinIntoString (",");
}

SoundProfile TamberloProcessor::parseProfile (const juce::String& text, int count)
{
    SoundProfile profile;
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});

    if (pieces.size() != numBands || count <= 0)
        return profile;

    for (int i = 0; i < numBands; ++i)
        profile.sum[(size_t) i] = finiteOr (pieces[i].getDoubleValue(), 0.0f) * (float) count;
    profile.count = count;
    return profile;
}

void TamberloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    juce::ValueTree profiles (profilesTag);
    profiles.setProperty ("targetCount", publishedTarget.count.load(), nullptr);
    profiles.setProperty ("target", formatProfile (publishedTarget), nullptr);
    profiles.setProperty ("rejectCount", publishedBleed.count.load(), nullptr);
    profiles.setProperty ("reject", formatProfile (publishedBleed), nullptr);
    profiles.setProperty ("learnedMin", (double) publishedLearnedMin.load(), nullptr);
    profiles.setProperty ("learnedMax", (double) publishedLearnedMax.load(), nullptr);
    profiles.setProperty ("program", currentProgram, nullptr);

    auto existing = state.getChildWithName (profilesTag);
    if (existing.isValid())
        state.removeChild (existing, nullptr);
    state.appendChild (profiles, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TamberloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    auto profiles = tree.getChildWithName (profilesTag);

    if (profiles.isValid())
    {
        const auto target = parseProfile (profiles.getProperty ("target").toString(),
                                          (int) profiles.getProperty ("targetCount"));
        const auto bleed = parseProfile (profiles.getProperty ("reject").toString(),
                                         (int) profiles.getProperty ("rejectCount"));
        const float learnedMin = finiteOr (profiles.getProperty ("learnedMin", 100.0), 100.0f);
        const float learnedMax = finiteOr (profiles.getProperty ("learnedMax", -100.0), -100.0f);
        currentProgram = (int) profiles.getProperty ("program", 0);

        {
            const juce::SpinLock::ScopedLockType lock (pendingLock);
            pendingTarget = target;
            pendingBleed = bleed;
            pendingLearnedMin = learnedMin;
            pendingLearnedMax = learnedMax;
            pendingStateAvailable = true;
        }

        publishSummary (target, publishedTarget);
        publishSummary (bleed, publishedBleed);
        publishedLearnedMin = learnedMin;
        publishedLearnedMax = learnedMax;

        tree.removeChild (profiles, nullptr);
    }

    parameters.replaceState (tree);
}

void TamberloProcessor::applyPendingState() noexcept
{
    if (! pendingStateAvailable.load())
        return;

    const juce::SpinLock::ScopedTryLockType lock (pendingLock);
    if (! lock.isLocked())
        return; // a restore is being written: take it at the next block

    engine.targetProfile = pendingTarget;
    engine.bleedProfile = pendingBleed;
    engine.learnedMin = pendingLearnedMin;
    engine.learnedMax = pendingLearnedMax;
    pendingStateAvailable = false;
    lastPublishedTargetCount = -1;
    lastPublishedBleedCount = -1;
}

} // namespace tamberlo
