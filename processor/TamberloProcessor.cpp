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
    const int numChannels = std::max (std::min (getChannelCountOfBus (false, 0), getChannelCountOfBus (true, 0)), 1);

    engine.prepare (sampleRate, numChannels);
    engine.settings = parameterRefs.snapshot();
    engine.reset();

    if (engine.delaySamples != getLatencySamples())
        setLatencySamples (engine.delaySamples);

    // The sidechain buffer's length is also the chunk length of the audio callback.
    const int chunkLength = std::max (maximumExpectedSamplesPerBlock, 512);
    if (sidechainMix.getNumChannels() != 1 || sidechainMix.getNumSamples() != chunkLength)
        sidechainMix.setSize (1, chunkLength);

    rightInputSilentSoFar = wrapperType == wrapperType_LV2;
    sidechainLagMeter.prepare (sampleRate);
    measuringSidechainLag = false;

    editorLink.prepare (sampleRate, engine);
}

void TamberloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    editorLink.applyRequests (engine);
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
    editorLink.publishSidechainConnected (hasSidechain);

    listener.midiBuffer = &midiMessages;

    // The lag is only worth measuring, and only measured, while the sidechain can reject hits.
    const bool measureLag = hasSidechain && engine.settings.scEnable;
    if (measureLag != measuringSidechainLag)
    {
        sidechainLagMeter.reset();
        measuringSidechainLag = measureLag;
        editorLink.publishSidechainLag (0);
    }

    const int blockLength = buffer.getNumSamples();
    const int numMain = std::min ({ mainBuffer.getNumChannels(), getChannelCountOfBus (true, 0), 2 });

    // An LV2 host cannot ask for a mono layout: on a mono track it feeds the left input only, and the right one
    // stays digital silence. Until the right input carries a sample, the left is detected as a mono input is,
    // at its full level rather than averaged with silence.
    if (numMain == 2 && rightInputSilentSoFar && blockLength > 0)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (mainBuffer.getReadPointer (1), blockLength);
        rightInputSilentSoFar = juce::exactlyEqual (range.getStart(), 0.0f) && juce::exactlyEqual (range.getEnd(), 0.0f);
    }
    const int numProcessed = numMain == 2 && rightInputSilentSoFar ? 1 : numMain;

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
            for (int ch = 0; ch < numProcessed; ++ch)
                channels[ch] = mainBuffer.getWritePointer (ch) + start;

            // Before the engine: it replaces the input with its delayed output.
            if (measureLag && numMain > 0)
                sidechainLagMeter.process (channels[0], sidechain, n);

            listener.chunkStart = start;
            engine.process (channels, channels, numProcessed, sidechain, n, listener);
        }

        if (measureLag)
            editorLink.publishSidechainLag (sidechainLagMeter.getSteadyLag());

        // Mono in, stereo out: the right output shares its buffer with an input channel, so it is written
        // only after every chunk has read its sidechain.
        for (int ch = std::max (numMain, 1); ch < mainBuffer.getNumChannels(); ++ch)
            mainBuffer.copyFrom (ch, 0, mainBuffer, 0, 0, blockLength);
    }

    editorLink.publish (engine);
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

    // A mono track that stays two channels wide after its inserts (Ardour without strict I/O) asks for mono
    // in, stereo out. Refused, the host falls back to stereo with a silent right input, which halves the
    // detection signal; accepted, the mono input is processed as mono and sent to both outputs.
    const auto mainIn = layouts.getMainInputChannelSet();
    if (mainIn != mainOut && ! (mainIn == mono && mainOut == stereo))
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
    owner.editorLink.pushFrame (frame);
}

void TamberloProcessor::Listener::onHitEvent (const HitEvent& event)
{
    owner.editorLink.pushHit (event);
}

} // namespace tamberlo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tamberlo::TamberloProcessor();
}
