/*
 * Formats the results of a single-file run as a hits CSV, a Standard MIDI File and a text or JSON
 * summary. midiResolutionFor picks the tempo and ticks per quarter. midiTicksPerSample converts
 * sample timestamps to ticks using the tempo as stored. writeMidiFile builds one track from
 * tempoTrack and addNotes. summaryJson finishes a summary object by adding the written paths and
 * serialising it on one line.
 */
#include "RenderReport.h"

namespace tamberlo
{

void writeHitsCsv (juce::OutputStream& out, const std::vector<HitEvent>& hits, double sampleRate)
{
    // The header's column order must match the order in which hitCsvFields joins its fields.
    out << "time_samples,time_seconds,outcome,velocity,level_db,target_match,bleed_match\n";
    for (const auto& hit : hits)
        out << hitCsvFields (hit, sampleRate) << '\n';
}

juce::String hitCsvFields (const HitEvent& hit, double sampleRate)
{
    // Seconds carry six decimals, finer than one sample at 48 kHz (about 20.8 microseconds); level
    // and match values carry two.
    return juce::String (hit.time) + ','
         + juce::String ((double) hit.time / sampleRate, 6) + ','
         + hitOutcomeText (hit.outcome) + ','
         + juce::String (hit.velocity) + ','
         + juce::String (hit.levelDb, 2) + ','
         + juce::String (hit.targetMatch, 2) + ','
         + juce::String (hit.bleedMatch, 2);
}

MidiResolution midiResolutionFor (double sampleRate, double bpm, int ticksPerQuarter)
{
    constexpr int largestResolution = 32767;
    MidiResolution resolution;
    // A given resolution is used as is, with 120 bpm when no tempo was given, so ticks need not
    // line up with samples.
    if (ticksPerQuarter > 0)
    {
        resolution.ticksPerQuarter = ticksPerQuarter;
        resolution.bpm = bpm > 0.0 ? bpm : 120.0;
        return resolution;
    }

    // A quarter holds 60 / bpm seconds; at 120 bpm and above, doubling the tempo until a quarter's
    // samples fit the format keeps a tick on every sample at 44.1, 48, 88.2, 96, 176.4 and 192 kHz.
    resolution.bpm = bpm > 0.0 ? bpm : 120.0;
    auto samplesPerQuarter = [&] { return sampleRate * 60.0 / resolution.bpm; };
    // Only a default tempo is doubled. At 48 kHz a quarter at 120 bpm holds 24000 samples, which
    // fits. At 96 kHz it holds 48000, so the tempo doubles to 240 bpm and again gives 24000.
    if (bpm <= 0.0)
        while (samplesPerQuarter() > largestResolution)
            resolution.bpm *= 2.0;
    // The tiny subtraction keeps a product a hair above a whole number from rounding up by one
    // tick. A tempo given by the user is kept, so 48 kHz at 60 bpm needs 48000 ticks and is
    // clamped to 32767.
    resolution.ticksPerQuarter = juce::jlimit (24, largestResolution, (int) std::ceil (samplesPerQuarter() - 1.0e-9));
    return resolution;
}

namespace
{
    // A file stores its tempo as whole microseconds per quarter.
    int microsecondsPerQuarter (double bpm) { return (int) std::lround (60.0e6 / bpm); }
}

// For example, 24000 ticks per quarter at 120 bpm (500000 microseconds) and 48 kHz gives 24000 ×
// 10^6 / (500000 × 48000) = 1 tick per sample.
double midiTicksPerSample (double sampleRate, double bpm, int ticksPerQuarter)
{
    // By the tempo as stored, not as given: at 140 bpm the two differ by one part in a million, which a reader
    // would otherwise see as a drift of 29 samples over ten minutes at 48 kHz.
    return ticksPerQuarter * 1.0e6 / ((double) microsecondsPerQuarter (bpm) * sampleRate);
}

void writeMidiFile (juce::OutputStream& out, const juce::MidiMessageSequence& notes, double sampleRate,
                    double bpm, int ticksPerQuarter)
{
    const double ticksPerSample = midiTicksPerSample (sampleRate, bpm, ticksPerQuarter);

    // Tempo, time signature, track name and notes all go into one track, written as a type 1 file.
    auto track = tempoTrack (bpm);
    addNotes (track, notes, ticksPerSample);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    file.writeTo (out, 1);
}

juce::MidiMessageSequence tempoTrack (double bpm)
{
    juce::MidiMessageSequence track;
    auto tempo = juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (bpm));
    tempo.setTimeStamp (0.0);
    track.addEvent (tempo);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Tamberlo"));
    return track;
}

void addNotes (juce::MidiMessageSequence& track, const juce::MidiMessageSequence& notes, double ticksPerSample)
{
    for (const auto* holder : notes)
    {
        auto message = holder->message;
        // Sample timestamps become whole ticks, rounded to the nearest.
        message.setTimeStamp ((double) std::llround (message.getTimeStamp() * ticksPerSample));
        track.addEvent (message);
    }
    // Links each note-on to its note-off, so the unmatched note-ons can be found below.
    track.updateMatchedPairs();

    // A note whose note-off never came (the plug-in's note table was full) ends with the file.
    const auto end = track.getEndTime();
    // Runs backwards, so the note-offs added at or after the track's end land past the indices
    // still to visit. Each added note lasts at least one tick, even when it starts at the end.
    for (int i = track.getNumEvents(); --i >= 0;)
        if (const auto* event = track.getEventPointer (i); event->message.isNoteOn() && event->noteOffObject == nullptr)
            track.addEvent (juce::MidiMessage::noteOff (event->message.getChannel(), event->message.getNoteNumber())
                                .withTimeStamp (std::max (end, event->message.getTimeStamp() + 1.0)));
    // A second pass links the added note-offs to their note-ons.
    track.updateMatchedPairs();
}

juce::String RunSummary::toText() const
{
    juce::String text;
    text << "file:      " << file << "\n"
         << "duration:  " << juce::String (durationSeconds, 3) << " s\n"
         << "rate:      " << juce::String (sampleRate, 0) << " Hz, " << (numChannels == 1 ? "mono" : "stereo") << "\n"
         << "hits:      " << hits.triggered << " triggered, " << hits.rejectedMatch << " rejected by match, "
         << hits.rejectedSidechain << " rejected by sidechain, "
         << (learning.learnedTarget + learning.learnedBleed) << " learned ("
         << learning.learnedTarget << " target, " << learning.learnedBleed << " bleed)\n";
    // The late-sidechain line appears only when a positive delay was measured.
    if (sidechainLateMs > 0.0)
        text << "sidechain: late by " << juce::String (sidechainLateMs, 1)
             << " ms: its hits trail the input's, too late to reject them\n";
    text << "speed:     " << juce::roundToInt (realTimeFactor) << "x real time\n";
    for (const auto& path : written)
        text << "written:   " << path << "\n";
    return text;
}

juce::String RunSummary::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("file", file);
    object->setProperty ("duration_seconds", durationSeconds);
    object->setProperty ("sample_rate", sampleRate);
    object->setProperty ("channels", numChannels);
    object->setProperty ("triggered", hits.triggered);
    object->setProperty ("rejected_match", hits.rejectedMatch);
    object->setProperty ("rejected_sidechain", hits.rejectedSidechain);
    object->setProperty ("learned", learning.learnedTarget + learning.learnedBleed);
    object->setProperty ("learned_target", learning.learnedTarget);
    object->setProperty ("learned_bleed", learning.learnedBleed);
    if (sidechainLateMs > 0.0)
        object->setProperty ("sidechain_late_ms", std::round (sidechainLateMs * 10.0) / 10.0);
    // Like the text form, the JSON rounds the speed to a whole factor and the sidechain delay to
    // 0.1 ms.
    object->setProperty ("realtime_factor", std::round (realTimeFactor));
    return summaryJson (object, written);
}

juce::String summaryJson (juce::DynamicObject* object, const juce::StringArray& written)
{
    juce::Array<juce::var> paths;
    for (const auto& path : written)
        paths.add (path);
    object->setProperty ("written", paths);
    // The var holds the DynamicObject by reference count and frees it when the var is gone; the
    // output is one line, with numbers to at most six decimals.
    return juce::JSON::toString (juce::var (object), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::singleLine).withMaxDecimalPlaces (6));
}

} // namespace tamberlo
