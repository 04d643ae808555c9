/*
 * Checks that FLAC and Ogg Vorbis stems trigger like their WAV originals. The demo's kick and
 * snare mics are written in all three formats, and the tool runs each pair with the snare as
 * sidechain. The triggered hit times read back from the CSV are then compared: exactly for FLAC,
 * and within a millisecond for Vorbis. Kit mode then takes one stem of each of the two compressed
 * formats.
 */
#include "ToolFixtures.h"

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // Writes audio at the demo's sample rate. A failed ASSERT returns from this helper only, and
    // the test goes on.
    void writeWith (juce::AudioFormat& format, const juce::File& target, const juce::AudioBuffer<float>& audio,
                    int bitsPerSample, int quality)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        ASSERT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), DemoPerformance::sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, quality));
        ASSERT_NE (writer, nullptr) << target.getFileName();
        // The stream is released only once the writer exists, since the JUCE writer then owns and
        // deletes it; if creation failed, the unique_ptr still frees the stream.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
}

// Drum stems are often delivered as FLAC or Ogg Vorbis: both modes read them like WAV.
TEST_F (ToolTest, flacAndOggInputsTriggerLikeTheirWav)
{
    const auto demo = DemoPerformance::create();
    writeAudio ("kick.wav", demo.kickMic, DemoPerformance::sampleRate);
    writeAudio ("snare.wav", demo.snareMic, DemoPerformance::sampleRate);
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    writeWith (flac, file ("kick.flac"), demo.kickMic, 24, 0);
    writeWith (flac, file ("snare.flac"), demo.snareMic, 24, 0);
    writeWith (ogg, file ("kick.ogg"), demo.kickMic, 16, ogg.getQualityOptions().size() - 1);
    writeWith (ogg, file ("snare.ogg"), demo.snareMic, 16, ogg.getQualityOptions().size() - 1);

    const auto hitSeconds = [&] (const juce::StringArray& args)
    {
        auto withCsv = args;
        // Each run rewrites hits.csv, and only the times of the rows triggeredOnly keeps are
        // returned.
        withCsv.addArray ({ "--hits", "hits.csv", "--quiet" });
        const auto run = runTool (withCsv);
        EXPECT_EQ (run.status, 0) << args.joinIntoString (" ") << ": " << run.err;
        std::vector<double> seconds;
        for (const auto& hit : triggeredOnly (readHitsCsv (file ("hits.csv"))))
            seconds.push_back (hit.timeSeconds);
        return seconds;
    };

    const auto wav = hitSeconds ({ "kick.wav", "--sidechain", "snare.wav", "--set", "scEnable=1" });
    ASSERT_EQ (wav.size(), demo.kicks.size());
    EXPECT_EQ (hitSeconds ({ "kick.flac", "--sidechain", "snare.flac", "--set", "scEnable=1" }), wav) << "FLAC is lossless";

    const auto vorbis = hitSeconds ({ "kick.ogg", "--sidechain", "snare.ogg", "--set", "scEnable=1" });
    ASSERT_EQ (vorbis.size(), wav.size());
    for (size_t i = 0; i < wav.size(); ++i)
        EXPECT_NEAR (vorbis[i], wav[i], 0.001) << "kick " << i;

    const auto kit = runTool ({ "--kit", "kick=kick.flac", "--kit", "snare=snare.ogg", "--json" });
    ASSERT_EQ (kit.status, 0) << kit.err;
    EXPECT_GT ((int) kit.json()["drums"][0]["triggered"], 0);
}
