#include "TamberloProcessor.h"
#include "ParameterLayout.h"
#include "../engine/DetectionInput.h"
#include "editor/TamberloEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

TamberloProcessor::TamberloProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Bleed Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "Tamberlo", createParameterLayout()),
      parameterRefs (parameters)
{
}

TamberloProcessor::~TamberloProcessor() = default;

void TamberloProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto* mainOutput = getBus (false, 0);
    const int numChannels = std::max (mainOutput != nullptr ? mainOutput->getNumberOfChannels() : 0, 1);

    engine.prepare (sampleRate, numChannels);
    engine.settings = parameterRefs.snapshot();
    engine.reset();

    if (engine.delaySamples != getLatencySamples())
        setLatencySamples (engine.delaySamples);

    // The sidechain buffer's length is also the chunk length of the audio callback.
    const int chunkLength = std::max (maximumExpectedSamplesPerBlock, 512);
    if (sidechainMix.getNumChannels() != 1 || sidechainMix.getNumSamples() != chunkLength)
        sidechainMix.setSize (1, chunkLength);

    currentSampleRate = sampleRate;
    publishedSamplesPerFrame = engine.samplesPerFrame;

    applyPendingState();
    lastPublishedTargetCount = -1;
    lastPublishedBleedCount = -1;
    publishProfiles();
}

void TamberloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    applyPendingState();
    applyEditorCommands();
    engine.settings = parameterRefs.snapshot();

    if (! (parameterRefs[ParamId::midiThru].load (std::memory_order_relaxed) > 0.5f))
        midiMessages.clear();

    auto mainBuffer = getBusBuffer (buffer, false, 0);

    int firstSidechainChannel = 0, numSidechainChannels = 0;
    if (getBusCount (true) >= 2 && ! getChannelLayoutOfBus (true, 1).isDisabled()
        && getChannelCountOfBus (true, 1) > 0)
    {
        firstSidechainChannel = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        numSidechainChannels = juce::jlimit (0, std::max (buffer.getNumChannels() - firstSidechainChannel, 0),
                                             getChannelCountOfBus (true, 1));
    }
    const bool hasSidechain = numSidechainChannels > 0;
    sidechainConnected = hasSidechain;

    listener.midiBuffer = &midiMessages;

    const int blockLength = buffer.getNumSamples();
    const int numMain = std::min (mainBuffer.getNumChannels(), 2);

    // Before any preparation there is no chunk buffer: skip the audio rather than loop without progress.
    const int chunkLength = sidechainMix.getNumSamples();
    if (blockLength > 0 && chunkLength > 0)
    {
        for (int start = 0; start < blockLength; start += chunkLength)
        {
            const int n = std::min (chunkLength, blockLength - start);

            const float* sidechain = hasSidechain
                                         ? mixSidechain (buffer, firstSidechainChannel, numSidechainChannels, start, n)
                                         : nullptr;

            float* channels[2] = { nullptr, nullptr };
            for (int ch = 0; ch < numMain; ++ch)
                channels[ch] = mainBuffer.getWritePointer (ch) + start;

            listener.chunkStart = start;
            engine.process (channels, channels, numMain, sidechain, n, listener);
        }
    }

    publishProfiles();
}

const float* TamberloProcessor::mixSidechain (const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels,
                                              int start, int numSamples) noexcept
{
    // Each channel is taken as the detection path takes it, so that a NaN or an infinity in one channel
    // silences only that channel's share of the mix, and two huge channels cannot overflow their sum.
    auto* mix = sidechainMix.getWritePointer (0);
    const auto* first = buffer.getReadPointer (firstChannel, start);
    for (int i = 0; i < numSamples; ++i)
        mix[i] = toDetectionSample (first[i]);

    for (int ch = 1; ch < numChannels; ++ch)
    {
        const auto* channel = buffer.getReadPointer (firstChannel + ch, start);
        for (int i = 0; i < numSamples; ++i)
            mix[i] += toDetectionSample (channel[i]);
    }

    if (numChannels >= 2)
        juce::FloatVectorOperations::multiply (mix, 1.0f / (float) numChannels, numSamples);
    return mix;
}

bool TamberloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto mainOut = layouts.getMainOutputChannelSet();
    if (mainOut != mono && mainOut != stereo)
        return false;
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto sidechain = layouts.inputBuses[1];
        if (! sidechain.isDisabled() && sidechain != mono && sidechain != stereo)
            return false;
    }
    return true;
}

juce::AudioProcessorEditor* TamberloProcessor::createEditor()
{
    return new TamberloEditor (*this);
}

void TamberloProcessor::Listener::onMidiMessage (int sampleOffset, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (midiBuffer != nullptr)
        midiBuffer->addEvent (juce::MidiMessage (status, data1, data2, 0.0), chunkStart + sampleOffset);
}

void TamberloProcessor::Listener::onDisplayFrame (const DisplayFrame& frame)
{
    push (owner.displayFifo, owner.displayFrames, frame);
}

void TamberloProcessor::Listener::onHitEvent (const HitEvent& event)
{
    push (owner.hitFifo, owner.hitEvents, event);
}

template <typename Record, size_t size>
void TamberloProcessor::push (juce::AbstractFifo& fifo, std::array<Record, size>& slots, const Record& record) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        slots[(size_t) scope.startIndex1] = record;
    // A full queue drops the record: the editor sees a gap, the audio thread never waits.
}

} // namespace tamberlo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tamberlo::TamberloProcessor();
}
