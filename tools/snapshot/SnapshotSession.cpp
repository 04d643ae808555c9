/*
 * Runs a Tamberlo processor and its editor without a host, so a tool can feed audio through it and
 * capture the window as an image. The constructor prepares the processor and opens the editor, and
 * the destructor tells the processor the editor is going before freeing it. Audio goes from play
 * through processBlock in 256-sample stereo blocks, and the main panel is refreshed each time 16
 * ms of samples has built up. The learn and render methods act through the editor that the
 * constructor created.
 */
#include "SnapshotSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamberlo
{

SnapshotSession::SnapshotSession (double rate)
    : sampleRate (rate)
{
    processor.prepareToPlay (sampleRate, blockSize);
    // The cast gives null if the editor is not a TamberloEditor, which the assertion flags in
    // debug builds.
    editor.reset (dynamic_cast<TamberloEditor*> (processor.createEditorIfNeeded()));
    jassert (editor != nullptr);
}

SnapshotSession::~SnapshotSession()
{
    // The processor is told while the editor pointer is still valid.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

juce::String SnapshotSession::loadState (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return file.getFullPathName() + ": cannot be read";

    // The plug-in ignores a bad blob silently, as a host expects; a user handing us a file deserves to know.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    // Only XML whose root tag matches the parameter tree's type name is accepted.
    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType().toString()))
        return file.getFullPathName() + ": not a saved Tamberlo state";

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return {};
}

void SnapshotSession::learn (const juce::AudioBuffer<float>& audio, bool asTarget)
{
    auto& panel = editor->getMainPanel();
    auto& button = asTarget ? panel.matchSection.learnHitButton : panel.matchSection.learnBleedButton;
    // The first call switches learning on and the second switches it off, so learning covers this
    // audio and its trailing silence.
    button.onClick();
    play (audio);
    button.onClick();
}

void SnapshotSession::play (const juce::AudioBuffer<float>& audio)
{
    // A little silence after the audio lets the last hit finish its analysis.
    const auto total = audio.getNumSamples() + (int) (0.25 * sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);

    // At 48 kHz, 1000 samples become 13000, which plays as 51 blocks.
    for (int start = 0; start < total; start += blockSize)
    {
        block.clear();
        // Once start passes the end of the audio, available is 0 and the block stays silent.
        const auto available = juce::jlimit (0, blockSize, audio.getNumSamples() - start);
        // Mono input fills both output channels from channel 0.
        for (int channel = 0; channel < 2 && available > 0; ++channel)
            block.copyFrom (channel, 0, audio, std::min (channel, audio.getNumChannels() - 1), start, available);
        processBlock (block);
    }
}

void SnapshotSession::processBlock (juce::AudioBuffer<float>& block)
{
    midi.clear();
    processor.processBlock (block, midi);

    // The editor's timer ticks every 16 ms of real time; here, of audio.
    samplesSinceRefresh += block.getNumSamples();
    // At 48 kHz the threshold is 768 samples, so the panel refreshes every three blocks.
    if (samplesSinceRefresh >= (int) (0.016 * sampleRate))
    {
        samplesSinceRefresh = 0;
        editor->getMainPanel().refresh();
    }
}

juce::Image SnapshotSession::render (int width)
{
    // Integer halving, so 1200 gives 600.
    editor->setSize (width, width / 2);
    editor->getMainPanel().refresh();
    return editor->createComponentSnapshot (editor->getLocalBounds()).convertedToFormat (juce::Image::RGB);
}

juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    if (! file.existsAsFile())
        return file.getFullPathName() + ": no such file";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return file.getFullPathName() + ": not a WAV or AIFF file";

    // The cap is a sample count: 115,200,000, which is ten minutes at 192 kHz.
    constexpr juce::int64 longest = 10 * 60 * 192000;
    if (reader->lengthInSamples > longest || reader->numChannels < 1)
        return file.getFullPathName() + ": longer than ten minutes or without channels";

    audio.setSize ((int) std::min (reader->numChannels, 2u), (int) reader->lengthInSamples);
    // A mono buffer reads only the file's first channel.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, audio.getNumChannels() > 1);
    sampleRate = reader->sampleRate;
    return {};
}

} // namespace tamberlo
