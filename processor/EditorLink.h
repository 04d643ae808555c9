#pragma once

#include "../engine/TriggerEngine.h"
#include "ParameterRefs.h"
#include "ProfileSummary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tamberlo
{

/** What a saved state holds of the learning: the sounds, their latest hits and the learned level range. */
struct LearnedState
{
    SoundProfile target, bleed;
    LearnedHits targetHits, bleedHits;
    float learnedMin = 100.0f, learnedMax = -100.0f;
};

/** Where the processor meets whatever shows it: the editor, or a tool standing in for the editor.
    Requests travel to the audio thread, which takes them at the start of its next block; telemetry and the
    learned state travel back. The audio thread never waits here: it writes queues and atomics and only
    ever tries the locks. Everything else is called on the message thread, and the queues have one reader. */
class EditorLink
{
public:
    static constexpr int displayQueueSize = 16384;
    static constexpr int hitQueueSize = 512;

    EditorLink (juce::AudioProcessorValueTreeState& parameters, const ParameterRefs& parameterRefs);

    //==============================================================================
    // Requests

    void requestLearnMode (LearnMode mode) noexcept { requestedLearnMode = mode; }
    LearnMode getRequestedLearnMode() const noexcept { return requestedLearnMode; }
    /** Forgets the learned target and its level range. */
    void requestClearTarget() noexcept { clearTargetRequested = true; }
    void requestClearBleed() noexcept { clearBleedRequested = true; }
    /** One note at the start of the next block; a second request before that block adds nothing. */
    void requestTestNote (int velocity) noexcept { requestedTestNote = velocity; }

    /** Sets threshold and input range from the learned levels, or in Precise from the learned hits (with the
        sensitivity too, and matching switched on when the fit is for it), each as one gesture; false when
        nothing is learned. */
    bool autoFit();

    //==============================================================================
    // Telemetry, oldest first; a full queue drops what arrives.

    bool popFrame (DisplayFrame& frame) noexcept;
    bool popHit (HitEvent& event) noexcept;
    void discardFrames() noexcept;
    int getNumFramesReady() const noexcept { return displayFifo.getNumReady(); }
    int getNumHitsReady() const noexcept { return hitFifo.getNumReady(); }

    //==============================================================================
    // Published state

    const ProfileSummary& getTarget() const noexcept { return publishedTarget; }
    const ProfileSummary& getBleed() const noexcept { return publishedBleed; }
    /** The learned level range; min above max while nothing is learned. */
    float getLearnedMin() const noexcept { return publishedLearnedMin; }
    float getLearnedMax() const noexcept { return publishedLearnedMax; }
    void copyLearnedHits (LearnedHits& target, LearnedHits& bleed) const;

    double getSampleRate() const noexcept { return publishedSampleRate; }
    int getSamplesPerFrame() const noexcept { return publishedSamplesPerFrame; }
    bool isSidechainConnected() const noexcept { return publishedSidechainConnected; }
    /** Samples by which the sidechain's hits steadily trail the main input's; 0 when they do not. */
    int getSidechainLag() const noexcept { return publishedSidechainLag; }
    double getSidechainLateMs() const noexcept;
    /** "SC late 16.0 ms" while sidechain rejection is on and the sidechain's hits steadily trail the main
        input's, else empty: such a sidechain arrives after the hits it should reject are decided. */
    juce::String describeLateSidechain() const;

    /** A restored learned state: published at once, and handed to the audio thread for its next block. */
    void restore (const LearnedState& state);

    //==============================================================================
    // The audio thread's side

    void pushFrame (const DisplayFrame& frame) noexcept;
    void pushHit (const HitEvent& event) noexcept;

    /** After the engine is prepared: publishes its rate and frame size and everything it has learned. */
    void prepare (double sampleRate, TriggerEngine& engine) noexcept;
    void publishFormat (double sampleRate, int samplesPerFrame) noexcept;
    /** At the start of a block: a restored state waiting, then the requests, into the engine. */
    void applyRequests (TriggerEngine& engine) noexcept;
    /** At the end of a block: what the engine learned since the last one. */
    void publish (const TriggerEngine& engine) noexcept;
    void publishSidechainConnected (bool connected) noexcept { publishedSidechainConnected = connected; }
    void publishSidechainLag (int samples) noexcept { publishedSidechainLag = samples; }

private:
    template <typename Record, size_t size>
    static void push (juce::AbstractFifo& fifo, std::array<Record, size>& slots, const Record& record) noexcept;
    template <typename Record, size_t size>
    static bool pop (juce::AbstractFifo& fifo, const std::array<Record, size>& slots, Record& record) noexcept;

    void applyRestoredState (TriggerEngine& engine) noexcept;
    void resetLearnedRange (TriggerEngine& engine) noexcept;
    void publishLearnedHits (const TriggerEngine& engine) noexcept;
    bool preciseAutoFit();
    void setAsGesture (ParamId id, float value);

    juce::AudioProcessorValueTreeState& parameters;
    const ParameterRefs& parameterRefs;

    // Telemetry queues: written by the audio thread only, drained by one reader.
    juce::AbstractFifo displayFifo { displayQueueSize };
    std::array<DisplayFrame, displayQueueSize> displayFrames {};
    juce::AbstractFifo hitFifo { hitQueueSize };
    std::array<HitEvent, hitQueueSize> hitEvents {};

    std::atomic<LearnMode> requestedLearnMode { LearnMode::off };
    LearnMode appliedLearnMode = LearnMode::off; // audio thread only
    std::atomic<bool> clearTargetRequested { false };
    std::atomic<bool> clearBleedRequested { false };
    std::atomic<int> requestedTestNote { -1 };

    ProfileSummary publishedTarget, publishedBleed;
    int lastPublishedTargetCount = -1, lastPublishedBleedCount = -1; // audio thread only
    std::atomic<float> publishedLearnedMin { 100.0f };
    std::atomic<float> publishedLearnedMax { -100.0f };

    // The learned hits with their levels, for AUTO-FIT in Precise and for the saved state: copied here by
    // the audio thread when they change (it only tries the lock), read under the lock elsewhere.
    mutable juce::SpinLock learnedHitsLock;
    LearnedHits publishedTargetHits, publishedBleedHits;
    int lastPublishedTargetHits = -1, lastPublishedBleedHits = -1; // audio thread only

    // A restored learned state waiting for the audio thread, which only ever tries the lock.
    juce::SpinLock pendingLock;
    std::atomic<bool> pendingStateAvailable { false };
    LearnedState pendingState;

    std::atomic<double> publishedSampleRate { 48000.0 };
    std::atomic<int> publishedSamplesPerFrame { 64 };
    std::atomic<bool> publishedSidechainConnected { false };
    std::atomic<int> publishedSidechainLag { 0 };

    JUCE_DECLARE_NON_COPYABLE (EditorLink)
};

} // namespace tamberlo
