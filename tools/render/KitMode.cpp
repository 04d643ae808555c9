#include "KitMode.h"
#include "HostRunner.h"
#include "KitBleed.h"
#include "KitDrums.h"
#include "KitReport.h"
#include "LearnPass.h"
#include "MemoryAudioFile.h"
#include "ParallelJobs.h"
#include "PendingOutput.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "RenderReport.h"
#include "ToolError.h"

#include <mutex>
#include <optional>
#include <thread>

namespace tamberlo
{

namespace
{
    // The drums' detections are found this far below the threshold they play at: enough to catch the
    // other drums' bleed (12 to 30 dB down) for learning, without the room's noise.
    constexpr float scanBelowThresholdDb = 12.0f;

    [[noreturn]] void fail (const juce::String& message)
    {
        throw ToolError (message.toStdString());
    }

    /** One drum's way through the run: its stem, its plug-in, and what they gave. */
    struct DrumJob
    {
        const KitDrum* drum = nullptr;
        AudioFile file;
        std::optional<AudioFile> learnTarget, learnBleed;
        std::vector<RenderOptions::Setting> settings; // --set, then its own --kit-set
        std::unique_ptr<TamberloProcessor> processor;
        int blockSize = 512;
        juce::AudioBuffer<float> audio;               // the whole stem, padded to the longest
        std::vector<juce::int64> detections;          // hit starts the plug-in found on its own
        KitDrumResult result;
    };

    float parameterValue (TamberloProcessor& processor, ParamId id)
    {
        return processor.parameters.getRawParameterValue (keyOf (id))->load();
    }

    void setUp (DrumJob& job)
    {
        auto& processor = *job.processor;
        selectProgram (processor, job.drum->program);
        applySetting (processor, { keyOf (ParamId::note), juce::String (job.drum->note) });
        applySetting (processor, { keyOf (ParamId::detectMode), juce::String ((int) job.drum->detectMode) });
        for (const auto& setting : job.settings)
            applySetting (processor, setting);
    }

    /** The plug-in as the drum's program leaves it, over the stem alone: where its hits are. */
    void findDetections (DrumJob& job, const std::function<void (double)>& progress)
    {
        job.audio.setSize (job.file.numChannels, job.audio.getNumSamples());
        job.audio.clear();
        if (! job.file.reader->read (&job.audio, 0, (int) job.file.length, 0, true, job.file.numChannels > 1))
            fail (describeFile (job.file.file) + ": cannot be read");

        // Below the threshold the drum will play at, so that the other drums' bleed shows up to learn from.
        const auto threshold = parameterValue (*job.processor, ParamId::threshold);
        applySetting (*job.processor, { keyOf (ParamId::threshold), juce::String (std::max (threshold - scanBelowThresholdDb, -60.0f)) });

        HostRunner runner (*job.processor, job.blockSize);
        auto stem = memoryAudioFile (job.audio, job.file.sampleRate, job.file.file);
        std::vector<HitEvent> events;
        PassSinks sinks;
        sinks.hits = &events;
        sinks.progress = progress;
        runner.run (stem, nullptr, sinks);
        for (const auto& event : events)
            if (event.outcome == HitOutcome::triggered)
                job.detections.push_back (event.time);
        applySetting (*job.processor, { keyOf (ParamId::threshold), juce::String (threshold) });
    }

    void learnAndPlay (std::vector<DrumJob>& jobs, size_t index, const std::function<void (double)>& progress)
    {
        auto& job = jobs[index];
        auto& processor = *job.processor;
        const auto sampleRate = job.file.sampleRate;

        std::vector<const juce::AudioBuffer<float>*> stems;
        std::vector<std::vector<juce::int64>> detections;
        std::vector<bool> sameInstrument;
        for (const auto& other : jobs)
        {
            stems.push_back (&other.audio);
            detections.push_back (other.detections);
            sameInstrument.push_back (juce::String (other.drum->instrument) == job.drum->instrument);
        }

        std::vector<juce::int64> times;
        for (const auto& hits : detections)
            times.insert (times.end(), hits.begin(), hits.end());
        std::sort (times.begin(), times.end());
        const KitLevels levels (stems, times, sampleRate, parameterValue (processor, ParamId::hpf), parameterValue (processor, ParamId::lpf));
        const auto plan = planBleed (index, levels, detections, sameInstrument);
        for (size_t s = 0; s < jobs.size(); ++s)
            if (plan.sidechainGains[s] > 0.0f)
                job.result.sidechain.add (juce::String (jobs[s].drum->name) + " "
                                          + juce::String (juce::Decibels::gainToDecibels (plan.sidechainGains[s]), 1) + " dB");

        HostRunner runner (processor, job.blockSize);
        const auto learn = [&] (std::optional<AudioFile>& given, const std::vector<juce::int64>& hits, LearnMode mode)
        {
            if (given)
                return learnFrom (processor, runner, *given, mode);
            const auto clips = hitClips (job.audio, hits, job.detections, sampleRate);
            auto material = memoryAudioFile (clips, sampleRate, job.file.file);
            return learnFrom (processor, runner, material, mode);
        };
        job.result.learned += learn (job.learnTarget, plan.targetHits, LearnMode::target);
        job.result.learned += learn (job.learnBleed, plan.bleedHits, LearnMode::bleed);

        // AUTO-FIT as for a drum whose bleed is rejected by more than its threshold (with sound match on), then
        // the sidechain's rejection on and sound match off: the level-matched sidechain rejects the stems'
        // bleed, and on a recorded kit a profile learned from the take (hits with the other drums' bleed and
        // their own ring in them) cost the floor tom its quick second strokes while rejecting nothing the
        // sidechain let through. The user's own settings come again after, so that what they asked for wins.
        if (job.result.learned.learnedTarget > 0)
        {
            applySetting (processor, { keyOf (ParamId::matchEnable), "1" });
            processor.getEditorLink().autoFit();
        }
        applySetting (processor, { keyOf (ParamId::matchEnable), "0" });
        const bool hasSidechain = ! job.result.sidechain.isEmpty();
        if (hasSidechain)
            applySetting (processor, { keyOf (ParamId::scEnable), "1" });
        for (const auto& setting : job.settings)
            applySetting (processor, setting);

        const auto sidechainMix = mixSidechain (stems, plan.sidechainGains);
        auto sidechain = memoryAudioFile (sidechainMix, sampleRate, job.file.file);
        auto stem = memoryAudioFile (job.audio, sampleRate, job.file.file);

        PassSinks sinks;
        sinks.midi = &job.result.notes;
        sinks.hits = &job.result.hits;
        sinks.progress = progress;
        job.result.counts = runner.run (stem, hasSidechain ? &sidechain : nullptr, sinks);
        job.result.note = (int) parameterValue (processor, ParamId::note);
    }

    /** One bar for the whole kit: the mean of every drum's progress through both of its stages. */
    class KitProgress
    {
    public:
        KitProgress (std::ostream& stream, bool enabled, size_t numDrums) : bar (stream, enabled), fractions (numDrums, 0.0) {}

        std::function<void (double)> forDrum (size_t drum, int stage)
        {
            return [this, drum, stage] (double fraction)
            {
                const std::scoped_lock lock (mutex);
                fractions[drum] = 0.5 * (stage + fraction);
                double sum = 0.0;
                for (const auto f : fractions)
                    sum += f;
                bar.show (sum / (double) fractions.size());
            };
        }

    private:
        std::mutex mutex;
        ProgressBar bar;
        std::vector<double> fractions;
    };
}

int renderKit (const RenderOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const auto& kit = options.kit;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    std::vector<DrumJob> jobs (kit.stems.size());
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        auto& job = jobs[i];
        const auto& stem = kit.stems[i];
        job.drum = findKitDrum (stem.drum);
        job.file = openAudioFile (stem.file);
        if (! juce::exactlyEqual (job.file.sampleRate, jobs.front().file.sampleRate))
            fail (describeFile (stem.file) + ": sample rate " + juce::String (job.file.sampleRate) + " Hz differs from "
                  + describeFile (kit.stems.front().file) + "'s " + juce::String (jobs.front().file.sampleRate) + " Hz");

        for (const auto& [given, target, learnFile] : { std::tuple { &kit.learnTargets, &job.learnTarget, &job.result.targetFrom },
                                                        std::tuple { &kit.learnBleeds, &job.learnBleed, &job.result.bleedFrom } })
            for (const auto& learn : *given)
                if (learn.drum == stem.drum)
                {
                    *target = openAudioFile (learn.file);
                    *learnFile = describeFile (learn.file);
                }

        job.blockSize = options.blockSize;
        job.settings = options.settings;
        for (const auto& setting : kit.settings)
            if (setting.drum == stem.drum)
                job.settings.push_back ({ setting.id, setting.value });

        job.result.drum = stem.drum;
        job.result.file = describeFile (stem.file);
    }

    // An output must not replace a file the run reads, nor the other output.
    juce::Array<juce::File> taken;
    for (const auto* list : { &kit.stems, &kit.learnTargets, &kit.learnBleeds })
        for (const auto& stem : *list)
            taken.add (stem.file);
    for (const auto& target : { options.midi, options.hits })
    {
        if (target == juce::File())
            continue;
        if (taken.contains (target))
            fail (describeFile (target) + ": cannot be written: the run reads it or writes it already");
        taken.add (target);
    }
    const auto pending = [] (const juce::File& target)
    {
        return target != juce::File() ? std::make_unique<PendingOutput> (target) : nullptr;
    };
    auto midiOut = pending (options.midi), hitsOut = pending (options.hits);

    // Each drum's plug-in is set up here, so a bad setting stops the run before any work.
    for (auto& job : jobs)
    {
        job.processor = std::make_unique<TamberloProcessor>();
        setUp (job);
    }

    juce::int64 kitLength = 0;
    for (const auto& job : jobs)
        kitLength = std::max (kitLength, job.file.length);
    const auto sampleRate = jobs.front().file.sampleRate;
    for (auto& job : jobs)
    {
        job.audio.setSize (1, (int) kitLength);
        job.result.paddedSeconds = (double) (kitLength - job.file.length) / sampleRate;
    }

    const int numJobs = kit.jobs > 0 ? kit.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
    {
        // The bar is gone before the summary is printed.
        KitProgress progress (err, errIsTerminal && ! options.quiet && (double) kitLength / sampleRate > progressFromSeconds, jobs.size());

        // Every drum's detections are needed before any drum can tell its own hits from the others' bleed.
        runInParallel ((int) jobs.size(), numJobs, [&] (int i) { findDetections (jobs[(size_t) i], progress.forDrum ((size_t) i, 0)); });
        runInParallel ((int) jobs.size(), numJobs, [&] (int i) { learnAndPlay (jobs, (size_t) i, progress.forDrum ((size_t) i, 1)); });
    }

    std::vector<KitDrumResult> results;
    for (auto& job : jobs)
        results.push_back (std::move (job.result));

    if (hitsOut != nullptr)
        writeKitHitsCsv (hitsOut->stream(), results, sampleRate);
    if (midiOut != nullptr)
    {
        const auto resolution = midiResolutionFor (sampleRate, options.bpm, options.ticksPerQuarter);
        writeKitMidiFile (midiOut->stream(), results, sampleRate, resolution.bpm, resolution.ticksPerQuarter);
    }

    KitSummary summary;
    for (auto* output : { midiOut.get(), hitsOut.get() })
        if (output != nullptr)
        {
            output->commit();
            summary.written.add (describeFile (output->getTarget()));
        }

    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    summary.durationSeconds = (double) kitLength / sampleRate;
    summary.sampleRate = sampleRate;
    summary.jobs = std::min (numJobs, (int) jobs.size());
    summary.realTimeFactor = summary.durationSeconds / std::max (elapsedSeconds, 1.0e-6);

    if (options.json)
        out << summary.toJson (results) << "\n";
    else if (! options.quiet)
        out << summary.toText (results);
    return 0;
}

} // namespace tamberlo
