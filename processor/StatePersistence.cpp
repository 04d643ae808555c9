// Saving and restoring an instance: the parameter tree plus the learned sounds in a "PROFILES" element.
#include "TamberloProcessor.h"
#include "LearnedHitsState.h"

namespace tamberlo
{

namespace
{
    const juce::Identifier profilesTag ("PROFILES");

    // Our own states nest two levels deep; the XML parser recurses once per level, so a shared file
    // nested thousands deep would exhaust the stack before any check could reject it.
    constexpr int maxStateNesting = 32;

    /** Counts element nesting without parsing; it may overcount odd but valid XML, never undercount. */
    bool nestingWithin (const char* text, size_t length, int maxDepth)
    {
        int depth = 0;
        size_t i = 0;
        while (i < length)
        {
            if (text[i++] != '<')
                continue;

            const char first = i < length ? text[i] : 0;
            if (first == '?' || first == '!')
            {
                while (i < length && text[i] != '>')
                    ++i;
                continue;
            }

            const bool closing = first == '/';
            if (! closing && ++depth > maxDepth)
                return false;

            char quote = 0;
            for (; i < length; ++i)
            {
                const char c = text[i];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    if (closing || text[i - 1] == '/')
                        --depth;
                    ++i;
                    break;
                }
            }
        }
        return true;
    }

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
    profiles.setProperty ("targetCount", editorLink.getTarget().count.load(), nullptr);
    profiles.setProperty ("target", formatProfile (editorLink.getTarget()), nullptr);
    profiles.setProperty ("rejectCount", editorLink.getBleed().count.load(), nullptr);
    profiles.setProperty ("reject", formatProfile (editorLink.getBleed()), nullptr);
    profiles.setProperty ("learnedMin", (double) editorLink.getLearnedMin(), nullptr);
    profiles.setProperty ("learnedMax", (double) editorLink.getLearnedMax(), nullptr);
    profiles.setProperty ("program", currentProgram, nullptr);

    auto existing = state.getChildWithName (profilesTag);
    if (existing.isValid())
        state.removeChild (existing, nullptr);
    state.appendChild (profiles, nullptr);

    // Copied out under the lock, written out after it: the audio thread publishes only while it is free.
    LearnedHits targetHits, bleedHits;
    editorLink.copyLearnedHits (targetHits, bleedHits);
    auto existingHits = state.getChildWithName (learnedHitsTag);
    if (existingHits.isValid())
        state.removeChild (existingHits, nullptr);
    state.appendChild (learnedHitsToTree (targetHits, bleedHits), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> TamberloProcessor::readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = (int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto textLength = (size_t) std::min (sizeInBytes - 8, std::max (declaredLength, 0));
    if (! nestingWithin (bytes + 8, textLength, maxStateNesting))
        return {};

    // The framework's string functions trust their text to be UTF-8 and can run past a broken sequence.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, (int) textLength))
        return {};

    return getXmlFromBinary (data, sizeInBytes);
}

void TamberloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    auto profiles = tree.getChildWithName (profilesTag);

    if (profiles.isValid())
    {
        LearnedState learned;
        learned.target = parseProfile (profiles.getProperty ("target").toString(),
                                       (int) profiles.getProperty ("targetCount"));
        learned.bleed = parseProfile (profiles.getProperty ("reject").toString(),
                                      (int) profiles.getProperty ("rejectCount"));
        learned.learnedMin = finiteOr (profiles.getProperty ("learnedMin", 100.0), 100.0f);
        learned.learnedMax = finiteOr (profiles.getProperty ("learnedMax", -100.0), -100.0f);
        currentProgram = (int) profiles.getProperty ("program", 0);

        // A state saved before the learned hits were kept restores the profiles alone.
        const auto learnedHits = tree.getChildWithName (learnedHitsTag);
        learnedHitsFromTree (learnedHits, learned.targetHits, learned.bleedHits);
        if (learnedHits.isValid())
            tree.removeChild (learnedHits, nullptr);

        editorLink.restore (learned);
        tree.removeChild (profiles, nullptr);
    }

    // A "nan" value would reach the audio as NaN: such a parameter keeps its current value instead.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        if (! (child.hasProperty ("value") && std::isnan ((double) child.getProperty ("value"))))
            continue;

        if (auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            child.setProperty ("value", current->load(), nullptr);
        else
            tree.removeChild (i, nullptr);
    }

    // A state saved before a parameter existed (detectMode) does not name it. The tree would give it its
    // default but add its entry without a value, and a state saved afterwards would keep that entry empty:
    // so the default is written in.
    for (const auto& entry : paramTable)
        if (! tree.getChildWithProperty ("id", entry.key).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", entry.key }, { "value", entry.values.defaultValue } }),
                              nullptr);

    parameters.replaceState (tree);

    // The tree skips a parameter whose value already equals the saved one, even when the host last left its
    // normalised value between two legal steps (a switch at 0.27 acts as off but reads as 0.27). Hosts read
    // the normalised value back after a restore, so every parameter is put exactly on the value it now holds.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto* raw = ranged != nullptr ? parameters.getRawParameterValue (ranged->paramID) : nullptr;
        if (raw == nullptr)
            continue;

        const float onGrid = ranged->convertTo0to1 (raw->load());
        if (! juce::exactlyEqual (ranged->getValue(), onGrid))
            ranged->setValueNotifyingHost (onGrid);
    }
}

} // namespace tamberlo
