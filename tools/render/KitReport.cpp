/*
 * Writes a kit run's per-drum results as one MIDI file, one hits CSV and a text or JSON summary.
 * Each writer takes the results in the same order, which renderKit gives as the --kit order. The
 * MIDI file gives every drum its own named track after the tempo track. The CSV interleaves all
 * drums' hits in time order, with drum order breaking ties. The summary lists each drum's counts,
 * learning sources, sidechain and padding, then the run's speed and written files.
 */
#include "KitReport.h"
#include "RenderReport.h"

#include <algorithm>

namespace tamberlo
{

namespace
{
    // An empty name means no learn file was given for that drum, so its material was cut from the
    // take itself.
    juce::String learnedFrom (const juce::String& file) { return file.isNotEmpty() ? file : juce::String ("the take"); }
}

void writeKitMidiFile (juce::OutputStream& out, const std::vector<KitDrumResult>& drums, double sampleRate,
                       double bpm, int ticksPerQuarter)
{
    const double ticksPerSample = midiTicksPerSample (sampleRate, bpm, ticksPerQuarter);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);

    // The tempo track comes first, then one track per drum in the order of drums.
    file.addTrack (tempoTrack (bpm));

    for (const auto& drum : drums)
    {
        juce::MidiMessageSequence track;
        // Meta event type 3 is the MIDI track name, so each track is labelled with its drum.
        track.addEvent (juce::MidiMessage::textMetaEvent (3, drum.drum));
        addNotes (track, drum.notes, ticksPerSample);
        file.addTrack (track);
    }
    // Writes format 1, whose tracks play together: the tempo track plus one per drum.
    file.writeTo (out, 1);
}

void writeKitHitsCsv (juce::OutputStream& out, const std::vector<KitDrumResult>& drums, double sampleRate)
{
    struct Line
    {
        juce::int64 time;
        size_t drum;
        const HitEvent* hit;
    };
    // Lines point into the drums' hit vectors, so drums must not change while this runs.
    std::vector<Line> lines;
    for (size_t d = 0; d < drums.size(); ++d)
        for (const auto& hit : drums[d].hits)
            lines.push_back ({ hit.time, d, &hit });
    // Lines are ordered by time, then by drum index. If kick and snare both hit at sample 44100,
    // the drum listed first prints first.
    std::stable_sort (lines.begin(), lines.end(), [] (const Line& a, const Line& b)
                      { return a.time != b.time ? a.time < b.time : a.drum < b.drum; });

    out << "drum,time_samples,time_seconds,outcome,velocity,level_db,target_match,bleed_match\n";
    for (const auto& line : lines)
        out << drums[line.drum].drum << ',' << hitCsvFields (*line.hit, sampleRate) << '\n';
}

juce::String KitSummary::toText (const std::vector<KitDrumResult>& drums) const
{
    juce::String text;
    text << "kit:       " << (int) drums.size() << " drums, " << juce::String (durationSeconds, 3) << " s at "
         << juce::String (sampleRate, 0) << " Hz, " << jobs << (jobs == 1 ? " job\n" : " jobs\n");
    for (const auto& drum : drums)
    {
        const auto& c = drum.counts;
        text << drum.drum.paddedRight (' ', 10) << " " << drum.file << ", note " << drum.note << ": "
             << c.triggered << " triggered, " << (c.rejectedMatch + c.rejectedSidechain) << " rejected as bleed ("
             << c.rejectedMatch << " by match, " << c.rejectedSidechain << " by sidechain), "
             << drum.learned.learnedTarget << " target hits learned from " << learnedFrom (drum.targetFrom) << ", "
             << drum.learned.learnedBleed << " bleed hits from " << learnedFrom (drum.bleedFrom) << "\n";
        text << "           sidechain: " << (drum.sidechain.isEmpty() ? juce::String ("none") : drum.sidechain.joinIntoString (", ")) << "\n";
        // This line appears only for stems shorter than the longest one.
        if (drum.paddedSeconds > 0.0)
            text << "           padded with " << juce::String (drum.paddedSeconds, 3) << " s of silence to the longest stem\n";
    }
    // Stem-seconds per second scale the kit's real-time factor by the number of drums. For
    // example, a 60 s kit done in 2 s is 30x, and with 8 drums that is 240 stem-seconds per
    // second.
    text << "speed:     " << juce::roundToInt (realTimeFactor) << "x real time for the kit, "
         << juce::roundToInt (realTimeFactor * (double) drums.size()) << " stem-seconds per second\n";
    for (const auto& path : written)
        text << "written:   " << path << "\n";
    return text;
}

juce::String KitSummary::toJson (const std::vector<KitDrumResult>& drums) const
{
    juce::Array<juce::var> list;
    for (const auto& drum : drums)
    {
        // Each new DynamicObject is handed to a var, whose reference count then owns it.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("drum", drum.drum);
        entry->setProperty ("file", drum.file);
        entry->setProperty ("note", drum.note);
        entry->setProperty ("triggered", drum.counts.triggered);
        entry->setProperty ("rejected_bleed", drum.counts.rejectedMatch + drum.counts.rejectedSidechain);
        entry->setProperty ("rejected_match", drum.counts.rejectedMatch);
        entry->setProperty ("rejected_sidechain", drum.counts.rejectedSidechain);
        entry->setProperty ("learned_target", drum.learned.learnedTarget);
        entry->setProperty ("learned_bleed", drum.learned.learnedBleed);
        entry->setProperty ("target_learned_from", learnedFrom (drum.targetFrom));
        entry->setProperty ("bleed_learned_from", learnedFrom (drum.bleedFrom));
        juce::Array<juce::var> sidechain;
        for (const auto& source : drum.sidechain)
            sidechain.add (source);
        entry->setProperty ("sidechain", sidechain);
        entry->setProperty ("padded_seconds", drum.paddedSeconds);
        list.add (juce::var (entry));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("duration_seconds", durationSeconds);
    object->setProperty ("sample_rate", sampleRate);
    object->setProperty ("jobs", jobs);
    object->setProperty ("drums", list);
    // Both rates are rounded to whole numbers, as in the text summary.
    object->setProperty ("realtime_factor", std::round (realTimeFactor));
    object->setProperty ("stem_seconds_per_second", std::round (realTimeFactor * (double) drums.size()));
    return summaryJson (object, written);
}

} // namespace tamberlo
