/*
 * Opens, checks and writes the tool's audio files, with one format manager shared by all of them.
 * openAudioFile refuses folders, unreadable files, odd channel counts, rates out of range and
 * damaged headers, and for WAV and AIFF it caps the length at what the file's bytes can hold.
 * createAudioWriter picks WAV or AIFF by the file's extension. writeAudioFile sends a whole buffer
 * through it into a PendingOutput. Every problem becomes a ToolError led by describeFile's name
 * for the file.
 */
#include "AudioFiles.h"
#include "ToolError.h"

namespace tamberlo
{

namespace
{
    [[noreturn]] void fail (const juce::File& file, const juce::String& problem)
    {
        // Always throws, so a failed check in a caller ends that call.
        throw ToolError ((describeFile (file) + ": " + problem).toStdString());
    }

    juce::AudioFormatManager& formats()
    {
        // Set up inside the static's initialiser, so threads that open files at once see it ready.
        static const auto manager = []
        {
            auto formatManager = std::make_unique<juce::AudioFormatManager>();
            // The order of registration fixes the indices used below: WAV is known format 0 and
            // the default, AIFF is 1.
            formatManager->registerFormat (new juce::WavAudioFormat(), true);
            formatManager->registerFormat (new juce::AiffAudioFormat(), false);
            formatManager->registerFormat (new juce::FlacAudioFormat(), false);
            formatManager->registerFormat (new juce::OggVorbisAudioFormat(), false);
            return formatManager;
        }();
        return *manager;
    }
}

juce::String describeFile (const juce::File& file)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A file under the working directory is shown by its relative path, any other by its full
    // path.
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

AudioFile openAudioFile (const juce::File& file)
{
    if (file.isDirectory())
        fail (file, "is a folder, not an audio file");
    if (! file.existsAsFile())
        fail (file, "no such file");

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        fail (file, "cannot be read (" + stream->getStatus().getErrorMessage() + ")");

    AudioFile result;
    result.file = file;
    result.reader.reset (formats().createReaderFor (std::move (stream)));
    if (result.reader == nullptr)
        fail (file, "not a WAV, AIFF, FLAC or Ogg Vorbis file (or an encoding this tool cannot read)");

    const auto& reader = *result.reader;
    result.numChannels = (int) reader.numChannels;
    result.sampleRate = reader.sampleRate;

    if (result.numChannels < 1 || result.numChannels > 2)
        fail (file, "has " + juce::String (result.numChannels) + " channels; only mono and stereo are supported");
    // A negated range test, so a NaN rate, which fails both comparisons, is refused too.
    if (! (result.sampleRate >= lowestSampleRate && result.sampleRate <= highestSampleRate))
        fail (file, "sample rate " + juce::String (result.sampleRate) + " Hz is outside the supported "
                    + juce::String ((int) lowestSampleRate) + " to " + juce::String ((int) highestSampleRate) + " Hz");
    if (reader.bitsPerSample <= 0 || reader.lengthInSamples < 0)
        fail (file, "has a damaged header");

    // A damaged WAV or AIFF header can claim far more audio than the file holds: never read past what is
    // there. A compressed file holds fewer bytes than its samples, and its decoder stops at its end.
    result.length = reader.lengthInSamples;
    if (reader.getFormatName() == formats().getKnownFormat (0)->getFormatName()
        || reader.getFormatName() == formats().getKnownFormat (1)->getFormatName())
    {
        // Samples round up to whole bytes: 24-bit stereo gives 3 × 2 = 6 bytes a frame, so a
        // 600,000-byte file allows at most 100,000 frames. The size includes the header, so this
        // cap can only be too high for real audio, never too low.
        const auto bytesPerFrame = (juce::int64) ((reader.bitsPerSample + 7) / 8) * result.numChannels;
        result.length = std::min (reader.lengthInSamples, file.getSize() / bytesPerFrame);
    }
    return result;
}

std::unique_ptr<juce::AudioFormatWriter> createAudioWriter (const juce::File& target,
                                                            std::unique_ptr<juce::OutputStream> stream,
                                                            double sampleRate, int numChannels, int bitsPerSample)
{
    juce::AudioFormat* format = nullptr;
    if (target.hasFileExtension ("wav"))
        format = formats().getKnownFormat (0);
    else if (target.hasFileExtension ("aif;aiff"))
        format = formats().getKnownFormat (1);
    else
        fail (target, "cannot be written: give the audio output a .wav or .aiff name");

    // A depth the format cannot write falls back to 24 bits instead of failing.
    if (! format->getPossibleBitDepths().contains (bitsPerSample))
        bitsPerSample = 24;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        fail (target, "cannot be written in this format at " + juce::String (sampleRate) + " Hz");
    // Until here the unique_ptr still holds the stream, so if no writer was made the throw above
    // frees it.
    stream.release(); // the writer owns it now
    return writer;
}

} // namespace tamberlo

#include "PendingOutput.h"

namespace tamberlo
{

void writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    PendingOutput output (target);
    {
        // The writer lives only in this block, and destroying it finishes and deletes the stream
        // it owns, so the file is complete before commit. Any throw skips the commit.
        auto writer = createAudioWriter (target, output.takeStream(), sampleRate, audio.getNumChannels(), 24);
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw ToolError ((describeFile (target) + ": cannot be written").toStdString());
    }
    output.commit();
}

} // namespace tamberlo
