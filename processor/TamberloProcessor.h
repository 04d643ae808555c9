#pragma once

#include "../engine/SidechainLagMeter.h"
#include "../engine/TriggerEngine.h"
#include "EditorLink.h"
#include "ParameterRefs.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** The plug-in instance the host creates: parameters, the engine, programs and saved state. The editor
    meets it at its EditorLink. */
class TamberloProcessor : public juce::AudioProcessor
{
public:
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

    EditorLink& getEditorLink() noexcept { return editorLink; }
    const EditorLink& getEditorLink() const noexcept { return editorLink; }

    /** The XML of a saved state, or null when the data is not a state this processor can read safely. */
    static std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

    static juce::String formatProfile (const ProfileSummary& summary);
    static SoundProfile parseProfile (const juce::String& text, int count);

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

    juce::AudioProcessorValueTreeState parameters;
    ParameterRefs parameterRefs;
    TriggerEngine engine;
    Listener listener { *this };
    juce::AudioBuffer<float> sidechainMix;

    bool rightInputSilentSoFar = false;  // audio thread only
    SidechainLagMeter sidechainLagMeter; // audio thread only
    bool measuringSidechainLag = false;  // audio thread only

    int currentProgram = 0;

private:
    EditorLink editorLink { parameters, parameterRefs };

    /** The sidechain bus's channels of one chunk averaged to mono in sidechainMix; returns its samples. */
    const float* mixSidechain (const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, int start,
                               int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberloProcessor)
};

} // namespace tamberlo
