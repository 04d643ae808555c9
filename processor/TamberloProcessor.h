#pragma once

#include "../engine/SidechainLagMeter.h"
#include "../engine/TriggerEngine.h"
#include "ParameterRefs.h"
#include "ProfileSummary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tamberlo
{

/** The plug-in instance the host creates: parameters, the engine, programs, saved state,
    and the lock-free exchange with the editor. */
class TamberloProcessor : public juce::AudioProcessor
{
public:
    static constexpr int displayQueueSize = 16384;
    static constexpr int hitQueueSize = 512;

    TamberloProcessor();
    ~TamberloProcessor() override;

    const juce::String getName() const override { return "Tamberlo"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** "SC late 16.0 ms" while sidechain rejection is on and the sidechain's hits steadily trail the main
        input's, else empty: such a sidechain arrives after the hits it should reject are decided. */
    juce::String describeLateSidechain() const;
    double getSidechainLateMs() const noexcept;

    /** Sets threshold and input range from the learned level range; false when nothing is learned. */
    bool autoFit();

    /** The XML of a saved state, or null when the data is not a state this processor can read safely. */
    static std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

    static juce::String formatProfile (const ProfileSummary& summary);
    static SoundProfile parseProfile (const juce::String& text, int count);
    static void publishSummary (const SoundProfile& profile, ProfileSummary& summary);

    /** Reports the engine to the host's MIDI buffer and the editor's queues, on the audio thread. */
    class Listener : public EngineListener
    {
    public:
        explicit Listener (TamberloProcessor& ownerToUse) : owner (ownerToUse) {}

        void onMidiMessage (int sampleOffset, uint8_t status, uint8_t data1, uint8_t data2) override;
        void onDisplayFrame (const DisplayFrame& frame) override;
        void onHitEvent (const HitEvent& event) override;

        juce::MidiBuffer* midiBuffer = nullptr;
        int chunkStart = 0;

    private:
        TamberloProcessor& owner;
    };

    // Telemetry queues: written by the audio thread only, drained by the editor only.
    juce::AbstractFifo displayFifo { displayQueueSize };
    std::array<DisplayFrame, displayQueueSize> displayFrames {};
    juce::AbstractFifo hitFifo { hitQueueSize };
    std::array<HitEvent, hitQueueSize> hitEvents {};

    juce::AudioProcessorValueTreeState parameters;
    ParameterRefs parameterRefs;
    TriggerEngine engine;
    Listener listener { *this };
    juce::AudioBuffer<float> sidechainMix;

    // Requests from the editor, consumed at the start of each block.
    std::atomic<int> requestedLearnMode { 0 };
    int appliedLearnMode = 0; // audio thread only
    std::atomic<bool> clearTargetRequested { false };
    std::atomic<bool> clearBleedRequested { false };
    std::atomic<int> testNoteRequest { -1 };

    // Learned state published for the editor and the state writer.
    ProfileSummary publishedTarget, publishedBleed;
    int lastPublishedTargetCount = -1, lastPublishedBleedCount = -1; // audio thread only
    std::atomic<float> publishedLearnedMin { 100.0f };
    std::atomic<float> publishedLearnedMax { -100.0f };

    // The learned hits with their levels, for AUTO-FIT in Precise and for the saved state: copied here by
    // the audio thread when they change (it only tries the lock), read under the lock elsewhere.
    juce::SpinLock learnedHitsLock;
    LearnedHits publishedTargetHits, publishedBleedHits;
    int lastPublishedTargetHits = -1, lastPublishedBleedHits = -1; // audio thread only

    // A restored learned state waiting for the audio thread, which only ever tries the lock.
    juce::SpinLock pendingLock;
    std::atomic<bool> pendingStateAvailable { false };
    SoundProfile pendingTarget, pendingBleed;
    LearnedHits pendingTargetHits, pendingBleedHits;
    float pendingLearnedMin = 100.0f, pendingLearnedMax = -100.0f;

    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> publishedSamplesPerFrame { 64 };
    std::atomic<bool> sidechainConnected { false };
    std::atomic<int> publishedSidechainLag { 0 }; // samples; 0 when not steadily late

    bool rightInputSilentSoFar = false;  // audio thread only
    SidechainLagMeter sidechainLagMeter; // audio thread only
    bool measuringSidechainLag = false;  // audio thread only

    int currentProgram = 0;

private:
    template <typename Record, size_t size>
    static void push (juce::AbstractFifo& fifo, std::array<Record, size>& slots, const Record& record) noexcept;

    /** The sidechain bus's channels of one chunk averaged to mono in sidechainMix; returns its samples. */
    const float* mixSidechain (const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, int start,
                               int numSamples) noexcept;

    void applyPendingState() noexcept;
    void applyEditorCommands() noexcept;
    void publishProfiles() noexcept;
    void publishLearnedHits() noexcept;
    bool preciseAutoFit();
    void setAsGesture (ParamId id, float value);
    void resetLearnedRange() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberloProcessor)
};

} // namespace tamberlo
