/*
 * Drives a TamberloProcessor the way a host renders a track. run sets the bus layout and prepares
 * the processor, then steps block by block: it reads the main and sidechain files into one shared
 * buffer, clears the MIDI buffer, calls processBlock and hands the result to collect. collect
 * drains the hit queue, counts open notes and shifts MIDI, hits and audio back by the plug-in's
 * latency. inputLength, mainChannels and openNotes are set by run and read by collect, so collect
 * is only meaningful inside a pass.
 */
#include "HostRunner.h"
#include "ToolError.h"

namespace tamberlo
{

void HitCounts::add (const HitEvent& event)
{
    // Retrigger rejections and test notes are not counted.
    switch (event.outcome)
    {
        case HitOutcome::triggered:         ++triggered; break;
        case HitOutcome::rejectedMatch:     ++rejectedMatch; break;
        case HitOutcome::rejectedSidechain: ++rejectedSidechain; break;
        case HitOutcome::learnedTarget:     ++learnedTarget; break;
        case HitOutcome::learnedBleed:      ++learnedBleed; break;
        case HitOutcome::rejectedRetrigger:
        case HitOutcome::testNote:
        default: break;
    }
}

HitCounts& HitCounts::operator+= (const HitCounts& other)
{
    triggered += other.triggered;
    rejectedMatch += other.rejectedMatch;
    rejectedSidechain += other.rejectedSidechain;
    learnedTarget += other.learnedTarget;
    learnedBleed += other.learnedBleed;
    return *this;
}

// A block size of at least 1, so the pass loop always moves forward.
HostRunner::HostRunner (TamberloProcessor& processorToDrive, int blockSizeToUse)
    : processor (processorToDrive), blockSize (std::max (blockSizeToUse, 1))
{
}

void HostRunner::configure (const AudioFile& main, const AudioFile* sidechain)
{
    const auto setFor = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono()
                                                                 : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    // Bus 0 takes the main file and bus 1 the sidechain, disabled when there is none. The output
    // matches the main file's width.
    layout.inputBuses = { setFor (main.numChannels),
                          sidechain != nullptr ? setFor (sidechain->numChannels) : juce::AudioChannelSet::disabled() };
    layout.outputBuses = { setFor (main.numChannels) };

    // The processor is released before its layout changes, and given its rate and block size
    // before prepareToPlay.
    processor.releaseResources();
    if (! processor.setBusesLayout (layout))
        throw ToolError ((describeFile (main.file) + ": the plug-in refused this channel layout").toStdString());

    processor.setRateAndBufferSizeDetails (main.sampleRate, blockSize);
    processor.prepareToPlay (main.sampleRate, blockSize);

    // processBlock works in place, so one buffer serves both inputs and outputs and needs the
    // wider of the two channel counts.
    buffer.setSize (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    // Reserves MIDI space up front, before any block is processed.
    midi.ensureSize (4096);
}

void HostRunner::readInto (AudioFile& file, int firstChannel, int numChannels, juce::int64 position, int numSamples)
{
    // The samples left in the file, limited to 0..numSamples. With 1000 samples, position 896 and
    // 256-sample blocks this gives 104, and the other 152 are cleared. The buffer still holds the
    // last block's output, so the tail must be zeroed; past the end the whole block is.
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, file.length - position);
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.clear (firstChannel + ch, available, numSamples - available);
    if (available <= 0)
        return;

    float* channels[2] = { buffer.getWritePointer (firstChannel),
                           numChannels > 1 ? buffer.getWritePointer (firstChannel + 1) : nullptr };
    if (! file.reader->read (channels, numChannels, position, available))
        throw ToolError ((describeFile (file.file) + ": cannot be read past "
                          + juce::String (position / file.sampleRate, 2) + " s").toStdString());
}

HitCounts HostRunner::run (AudioFile& main, AudioFile* sidechain, const PassSinks& sinks)
{
    configure (main, sidechain);

    inputLength = main.length;
    openNotes = 0;
    mainChannels = main.numChannels;
    // Where bus 1's first channel sits in the shared buffer.
    const int sidechainFirst = sidechain != nullptr ? processor.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;
    const auto latency = (juce::int64) processor.getLatencySamples();

    // Past the input's end the delayed output still has `latency` samples to give; after that, silence is
    // played only as long as notes wait for their note-off (a note is at most a second long).
    const auto audioEnd = inputLength + latency;
    // At 48 kHz with 48000 input samples and a latency of 64: audioEnd is 48064 and hardEnd
    // 144064.
    const auto hardEnd = audioEnd + (juce::int64) (2.0 * main.sampleRate);

    HitCounts counts;
    // Progress is reported about 200 times a pass, never more often than once a block.
    const auto progressStep = std::max ((juce::int64) blockSize, audioEnd / 200);
    juce::int64 nextProgress = 0;

    for (juce::int64 position = 0; position < audioEnd || (openNotes > 0 && position < hardEnd); position += blockSize)
    {
        const int n = blockSize;
        readInto (main, 0, mainChannels, position, n);
        if (sidechain != nullptr)
            readInto (*sidechain, sidechainFirst, sidechain->numChannels, position, n);

        // Cleared before each block, so collect sees only this block's events.
        midi.clear();
        processor.processBlock (buffer, midi);
        collect (position, n, sinks, counts);

        if (sinks.progress && position >= nextProgress)
        {
            // Capped at 1 while the pass runs on past the input. The max guards against an empty
            // input with no latency.
            sinks.progress ((double) std::min (position, audioEnd) / (double) std::max (audioEnd, (juce::int64) 1));
            nextProgress = position + progressStep;
        }
    }

    if (sinks.progress)
        sinks.progress (1.0);
    return counts;
}

void HostRunner::collect (juce::int64 blockStart, int numSamples, const PassSinks& sinks, HitCounts& counts)
{
    const auto latency = (juce::int64) processor.getLatencySamples();

    // The telemetry queues are drained after every block, as the editor's timer would; display frames are not needed.
    auto& link = processor.getEditorLink();
    link.discardFrames();
    for (HitEvent event; link.popHit (event);)
    {
        counts.add (event);
        // Counted first, then moved to the input's timeline.
        event.time -= latency;
        if (sinks.hits != nullptr)
            sinks.hits->push_back (event);
    }

    for (const auto metadata : midi)
    {
        auto message = metadata.getMessage();
        if (message.isNoteOn())
            ++openNotes;
        else if (message.isNoteOff())
            openNotes = std::max (openNotes - 1, 0);

        if (sinks.midi != nullptr)
        {
            // A host's delay compensation: the note lines up with the hit in the input file.
            const auto time = std::max (blockStart + metadata.samplePosition - latency, (juce::int64) 0);
            message.setTimeStamp ((double) time);
            sinks.midi->addEvent (message);
        }
    }

    if (sinks.audio != nullptr)
    {
        // Output sample k of the pass is input sample k - latency; keep exactly the input's length.
        const auto first = std::max (latency - blockStart, (juce::int64) 0);
        const auto last = std::min ((juce::int64) numSamples, inputLength + latency - blockStart);
        if (last > first)
        {
            const float* channels[2] = { buffer.getReadPointer (0, (int) first),
                                         mainChannels > 1 ? buffer.getReadPointer (1, (int) first) : nullptr };
            if (! sinks.audio->writeFromFloatArrays (channels, mainChannels, (int) (last - first)))
                throw ToolError ("the processed audio could not be written");
        }
    }
}

} // namespace tamberlo
