/*
 * Carries requests from the message thread into the trigger engine, and carries telemetry and
 * learned state back from the engine. The audio thread calls prepare once, then applyRequests at
 * the start of each block and publish at its end, pushing frames and hits in between. The message
 * thread pops the queues, reads the published values, and calls restore or autoFit. Learned
 * profiles and hits are copied only when their counts or ring positions change, so most blocks
 * copy nothing. A restored state waits in a pending slot until a block takes it.
 */
#include "EditorLink.h"
#include "engine/PreciseFit.h"

namespace tamberlo
{

EditorLink::EditorLink (juce::AudioProcessorValueTreeState& parametersToUse, const ParameterRefs& refs)
    : parameters (parametersToUse),
      parameterRefs (refs)
{
}

//==============================================================================
template <typename Record, size_t size>
void EditorLink::push (juce::AbstractFifo& fifo, std::array<Record, size>& slots, const Record& record) noexcept
{
    // write(1) reserves at most one slot, and the scope commits it when it ends, so the record is
    // stored before the reader can see it. blockSize1 is 0 when the queue is full, and an
    // AbstractFifo of size N holds at most N - 1 records.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        slots[(size_t) scope.startIndex1] = record;
    // A full queue drops the record: the editor sees a gap, the audio thread never waits.
}

template <typename Record, size_t size>
bool EditorLink::pop (juce::AbstractFifo& fifo, const std::array<Record, size>& slots, Record& record) noexcept
{
    // An empty queue returns false and leaves the record untouched.
    if (fifo.getNumReady() < 1)
        return false;

    const auto scope = fifo.read (1);
    // At most one index is visited, and the scope marks it read when it ends.
    scope.forEach ([&] (int index) { record = slots[(size_t) index]; });
    return true;
}

void EditorLink::pushFrame (const DisplayFrame& frame) noexcept
{
    push (displayFifo, displayFrames, frame);
}

void EditorLink::pushHit (const HitEvent& event) noexcept
{
    push (hitFifo, hitEvents, event);
}

bool EditorLink::popFrame (DisplayFrame& frame) noexcept
{
    return pop (displayFifo, displayFrames, frame);
}

bool EditorLink::popHit (HitEvent& event) noexcept
{
    return pop (hitFifo, hitEvents, event);
}

void EditorLink::discardFrames() noexcept
{
    // Marks as read everything queued at this moment; frames pushed afterwards still arrive.
    displayFifo.finishedRead (displayFifo.getNumReady());
}

//==============================================================================
double EditorLink::getSidechainLateMs() const noexcept
{
    // Converts samples to milliseconds, for example 768 samples at 48000 Hz gives 16.0 ms. The max
    // with 1.0 keeps a zero rate from dividing by zero.
    return publishedSidechainLag.load() * 1000.0 / std::max (publishedSampleRate.load(), 1.0);
}

juce::String EditorLink::describeLateSidechain() const
{
    const auto lateMs = getSidechainLateMs();
    // A lag of 0 or less gives an empty string.
    return lateMs > 0.0 ? "SC late " + juce::String (lateMs, 1) + " ms" : juce::String();
}

void EditorLink::copyLearnedHits (LearnedHits& target, LearnedHits& bleed) const
{
    // Blocks the caller. The audio thread only tries this lock, so holding it makes that thread
    // put off publishing rather than wait.
    const juce::SpinLock::ScopedLockType lock (learnedHitsLock);
    target = publishedTargetHits;
    bleed = publishedBleedHits;
}

void EditorLink::restore (const LearnedState& state)
{
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        // The flag is set while the lock is held, so the audio thread's try-lock never sees a
        // half-written state.
        pendingState = state;
        pendingStateAvailable = true;
    }
    {
        const juce::SpinLock::ScopedLockType lock (learnedHitsLock);
        // Published at once, so the editor and a save see the restored hits before any block has
        // run.
        publishedTargetHits = state.targetHits;
        publishedBleedHits = state.bleedHits;
    }

    publishedTarget.publish (state.target);
    publishedBleed.publish (state.bleed);
    publishedLearnedMin = state.learnedMin;
    publishedLearnedMax = state.learnedMax;
}

//==============================================================================
void EditorLink::prepare (double sampleRate, TriggerEngine& engine) noexcept
{
    // The lag is reset because a new format makes an earlier measurement meaningless.
    publishFormat (sampleRate, engine.samplesPerFrame);
    publishedSidechainLag = 0;

    // A pending restore is taken before publishing, so what is published already includes it.
    applyRestoredState (engine);
    // Setting the counts to -1 forces publish to copy both profiles even when their counts match
    // the old ones.
    lastPublishedTargetCount = -1;
    lastPublishedBleedCount = -1;
    publish (engine);
}

void EditorLink::publishFormat (double sampleRate, int samplesPerFrame) noexcept
{
    publishedSampleRate = sampleRate;
    publishedSamplesPerFrame = samplesPerFrame;
}

void EditorLink::applyRequests (TriggerEngine& engine) noexcept
{
    applyRestoredState (engine);

    // exchange consumes the request, so two clear requests before one block clear only once.
    if (clearTargetRequested.exchange (false))
    {
        engine.targetProfile.clear();
        engine.targetHits.clear();
        // Clearing the target also clears its level range, since that range was learned from the
        // target.
        resetLearnedRange (engine);
    }

    if (clearBleedRequested.exchange (false))
    {
        engine.bleedProfile.clear();
        engine.bleedHits.clear();
    }

    const auto mode = requestedLearnMode.load();
    // appliedLearnMode is touched only on the audio thread, so each change of mode is handled
    // exactly once.
    if (mode != appliedLearnMode)
    {
        // Entering target learning starts a new level range but keeps adding to the same profile.
        if (mode == LearnMode::target)
            resetLearnedRange (engine);
        engine.learnMode = mode;
        appliedLearnMode = mode;
    }

    // exchange(-1) consumes the request. The idle value -1, and any velocity of 0 or less, plays
    // nothing; of several requests before one block, only the last velocity counts.
    const int velocity = requestedTestNote.exchange (-1);
    if (velocity > 0)
        engine.testNoteVelocity = velocity;
}

void EditorLink::applyRestoredState (TriggerEngine& engine) noexcept
{
    // The atomic check lets most blocks skip the lock entirely.
    if (! pendingStateAvailable.load())
        return;

    const juce::SpinLock::ScopedTryLockType lock (pendingLock);
    if (! lock.isLocked())
        return; // a restore is being written: take it at the next block

    engine.targetProfile = pendingState.target;
    engine.bleedProfile = pendingState.bleed;
    engine.learnedMin = pendingState.learnedMin;
    engine.learnedMax = pendingState.learnedMax;
    engine.targetHits = pendingState.targetHits;
    engine.bleedHits = pendingState.bleedHits;
    // Cleared under the lock, so a later restore sets the flag again only after this one has been
    // taken.
    pendingStateAvailable = false;
    // -1 never equals a stamp (count × capacity + next), so the next publish copies the hits and
    // profiles.
    lastPublishedTargetHits = lastPublishedBleedHits = -1;
    lastPublishedTargetCount = -1;
    lastPublishedBleedCount = -1;
}

void EditorLink::resetLearnedRange (TriggerEngine& engine) noexcept
{
    // Min above max marks the range as empty; autoFit treats it as nothing learned.
    engine.learnedMin = 100.0f;
    engine.learnedMax = -100.0f;
    publishedLearnedMin = 100.0f;
    publishedLearnedMax = -100.0f;
}

void EditorLink::publish (const TriggerEngine& engine) noexcept
{
    // ProfileSummary::publish is called only when the profile's count has changed.
    if (lastPublishedTargetCount != engine.targetProfile.count)
    {
        publishedTarget.publish (engine.targetProfile);
        lastPublishedTargetCount = engine.targetProfile.count;
    }

    if (lastPublishedBleedCount != engine.bleedProfile.count)
    {
        publishedBleed.publish (engine.bleedProfile);
        lastPublishedBleedCount = engine.bleedProfile.count;
    }

    // The range is published on every block.
    publishedLearnedMin = engine.learnedMin;
    publishedLearnedMax = engine.learnedMax;

    publishLearnedHits (engine);
}

void EditorLink::publishLearnedHits (const TriggerEngine& engine) noexcept
{
    // A hit added to a full ring leaves the count as it was but moves the ring's next position.
    const auto stamp = [] (const LearnedHits& hits) { return hits.count * LearnedHits::capacity + hits.next; };
    // When neither kind has changed, both the lock and the copy are skipped.
    if (stamp (engine.targetHits) == lastPublishedTargetHits && stamp (engine.bleedHits) == lastPublishedBleedHits)
        return;

    // The stamps are updated only after a copy, so a block that misses the lock retries on the
    // next block.
    const juce::SpinLock::ScopedTryLockType lock (learnedHitsLock);
    if (! lock.isLocked())
        return; // being read for a saved state: publish at the next block

    publishedTargetHits = engine.targetHits;
    publishedBleedHits = engine.bleedHits;
    lastPublishedTargetHits = stamp (engine.targetHits);
    lastPublishedBleedHits = stamp (engine.bleedHits);
}

//==============================================================================
bool EditorLink::autoFit()
{
    // The float parameter is cast to int and then to the mode. If the precise fit fails, the
    // level-range fit below runs instead.
    if ((DetectMode) (int) parameterRefs[ParamId::detectMode].load() == DetectMode::precise && preciseAutoFit())
        return true;

    const float min = publishedLearnedMin.load();
    const float max = publishedLearnedMax.load();
    // min > max means nothing is learned, which is the state right after a reset (100 > -100).
    if (min > max)
        return false;

    // For example, min -30 and max -12 give threshold -36, inLow -31 and inHigh -12. With max -29,
    // inHigh becomes -27, so the input range is always at least 4 dB wide.
    setAsGesture (ParamId::threshold, min - 6.0f);
    setAsGesture (ParamId::inLow, min - 1.0f);
    setAsGesture (ParamId::inHigh, std::max (min + 3.0f, max));
    return true;
}

bool EditorLink::preciseAutoFit()
{
    LearnedHits target, bleed;
    // Works on a copy taken under the lock, so the fit sees a consistent set while the audio
    // thread keeps learning.
    copyLearnedHits (target, bleed);

    const bool matchEnabled = parameterRefs[ParamId::matchEnable].load() > 0.5f;
    PreciseFit fit;
    // When the fit fails, no parameter is changed and autoFit falls back to the level range.
    if (! fitFromLearnedHits (target, bleed, matchEnabled, parameterRefs[ParamId::matchAmount].load(), fit))
        return false;

    setAsGesture (ParamId::threshold, fit.threshold);
    setAsGesture (ParamId::inLow, fit.inLow);
    setAsGesture (ParamId::inHigh, fit.inHigh);
    setAsGesture (ParamId::sensitivity, fit.sensitivity);
    // The fit only switches matching on; it never switches it off.
    if (fit.matchEnable)
        setAsGesture (ParamId::matchEnable, 1.0f);
    return true;
}

void EditorLink::setAsGesture (ParamId id, float value)
{
    // Threshold and input range run from -60 to 0 dB: what a fit asks beyond is held at the range's ends.
    if (auto* parameter = parameters.getParameter (keyOf (id)))
    {
        const auto& range = parameter->getNormalisableRange();
        // The begin and end calls around a single change let the host record it as one gesture. An
        // unknown key gives no parameter, and nothing happens.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (range.start, range.end, value)));
        parameter->endChangeGesture();
    }
}

} // namespace tamberlo
