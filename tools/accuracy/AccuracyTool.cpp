/*
 * Drives one accuracy run from parsed options: it picks the cases, rebuilds the evaluation set on
 * disk when it is stale or when asked, then plays every chosen case once per requested mode
 * through runCase and scores it. Cases run in parallel into a results vector indexed by case, so
 * each job fills only its own slot and the output keeps the case table's order. Per-case hit lists
 * go to a CSV folder per mode, and the mode and kind tables are gathered into one report string. A
 * classic-versus-precise comparison is added only when both modes ran. Exceptions surface at the
 * entry point as exit code 2.
 */
#include "AccuracyTool.h"
#include "AccuracyOptions.h"
#include "AccuracyReport.h"
#include "CaseRun.h"
#include "render/ParallelJobs.h"

#include "processor/TamberloProcessor.h"
#include "render/ToolError.h"

#include <map>
#include <thread>

namespace tamberlo::accuracy
{

namespace
{
    double secondsSince (double startMs) { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; }

    // Builds a throwaway processor just to ask whether its parameter tree has detectMode. run()
    // uses the answer both to skip the precise mode and to decide whether the mode is pinned
    // explicitly.
    bool hasDetectModeParameter()
    {
        TamberloProcessor processor;
        return processor.parameters.getParameter ("detectMode") != nullptr;
    }

    void writeFile (const juce::File& file, const juce::String& text)
    {
        // The parent folder is created first so that a mode's subfolder appears on its first
        // write. JUCE's createDirectory also succeeds when the folder already exists, so only a
        // real failure throws.
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (text, false, false, "\n"))
            throw ToolError ((file.getFullPathName() + ": cannot be written").toStdString());
    }

    int run (const AccuracyOptions& options, std::ostream& out)
    {
        // A jobs value of zero or below means one thread per hardware thread. hardware_concurrency
        // may report 0, and the max keeps the count at 1 or more in that case.
        const int jobs = options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());

        std::vector<const CaseSpec*> cases;
        // An empty case list selects every case; otherwise names must match exactly, and a name
        // that matches no case selects nothing. The pointers stay valid because evaluationCases()
        // returns a static table.
        for (const auto& evaluationCase : evaluationCases())
            if (options.cases.isEmpty() || options.cases.contains (evaluationCase.name))
                cases.push_back (&evaluationCase);

        // Listing returns before the set is opened, so it never builds anything.
        if (options.list)
        {
            for (const auto* evaluationCase : cases)
                out << evaluationCase->name << "  (" << evaluationCase->program << ", " << evaluationCase->sampleRate << " Hz, " << evaluationCase->seconds << " s)\n";
            return 0;
        }

        EvaluationSet set (options.setFolder, options.kitsFolder);
        // The set is built either when forced or when the stamp on disk differs from the current
        // one.
        if (options.rebuild || ! set.isCurrent())
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            out << "Building the evaluation set in " << options.setFolder.getFullPathName() << std::endl;
            set.build (jobs);
            out << "Built it in " << juce::String (secondsSince (started), 1) << " s\n";
        }

        const bool precisePossible = hasDetectModeParameter();
        juce::String report;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Keyed by mode name; it is used only for the comparison after the loop.
        std::map<juce::String, std::vector<CaseResult>> byMode;

        for (const auto& mode : options.modes)
        {
            const bool precise = mode == "precise";
            const auto title = precise ? juce::String ("Precise") : juce::String ("Classic");
            // Precise without the parameter is noted in the report and skipped, so it never enters
            // byMode.
            if (precise && ! precisePossible)
            {
                report << title << ": not run, this build has no detectMode parameter\n\n";
                continue;
            }

            std::vector<RenderOptions::Setting> modeSettings;
            // When the parameter exists it is set for both modes, so classic is pinned to 0 rather
            // than left at the processor's own value. A build without it gets no mode setting at
            // all.
            if (precisePossible)
                modeSettings.push_back ({ "detectMode", precise ? "1" : "0" });

            // Sized up front so that each parallel call writes only results[i]; no other shared
            // state is written inside the job.
            std::vector<CaseResult> results (cases.size());
            runInParallel ((int) cases.size(), jobs, [&] (int i)
            {
                const auto& evaluationCase = *cases[(size_t) i];
                const auto files = set.filesFor (evaluationCase);
                const auto played = runCase (evaluationCase, files, modeSettings, options.earlySettings, options.settings);

                auto& result = results[(size_t) i];
                result.evaluationCase = &evaluationCase;
                result.truth = files.readTruth();
                result.notes = played.notes;
                result.decisions = played.decisions;
                result.fittedSettings = played.fittedSettings;
                // Scoring matches the truth against the detected notes at the case's own sample
                // rate. Every note played on the bleed-only recording then counts as a false
                // trigger.
                result.score = scoreCase (result.truth, result.notes, evaluationCase.sampleRate);
                result.score.falseTriggers = (int) played.bleedNotes.size();
                result.score.learnedTarget = played.learnedTarget;
                result.score.learnedBleed = played.learnedBleed;
            });

            // Files are written after the parallel part, one at a time and in case order.
            for (const auto& result : results)
            {
                writeFile (options.outFolder.getChildFile (mode).getChildFile (result.evaluationCase->name + ".csv"),
                           formatHitList (result, true));
                // The dump is printed once for each mode that plays the named case.
                if (result.evaluationCase->name == options.dumpCase)
                    out << title << ", " << result.evaluationCase->name << " (" << result.fittedSettings.trim() << "):\n" << formatHitList (result, false) << "\n";
            }
            report << formatModeTable (title, results) << "\n" << formatKindTable (results) << "\n";
            // Moved only after both tables have been formatted from the results.
            byMode[mode] = std::move (results);
        }

        if (byMode.count ("classic") != 0 && byMode.count ("precise") != 0)
            report << formatComparison (byMode["classic"], byMode["precise"]) << "\n";

        // Reports the two setting groups that runCase applies in every mode; an empty group adds
        // no line.
        for (const auto& [given, when] : { std::pair { &options.earlySettings, "before learning" },
                                           std::pair { &options.settings, "after the workflow" } })
            if (! given->empty())
            {
                juce::StringArray texts;
                for (const auto& setting : *given)
                    texts.add (setting.id + "=" + setting.value);
                report << "Settings in every mode, " << when << ": " << texts.joinIntoString (" ") << "\n";
            }

        // The report is printed before it is written, so a failed write still shows the tables and
        // then exits with 2.
        out << report;
        writeFile (options.outFolder.getChildFile ("report.txt"), report);
        out << "Ran " << cases.size() << " case(s) in " << juce::String (secondsSince (started), 1) << " s on " << jobs
            << " thread(s); report and per-hit CSVs in " << options.outFolder.getFullPathName() << "/\n";
        return 0;
    }
}

// Any std::exception from parsing, building, running or writing ends here with a prefixed message
// on err. Help and a completed run return 0.
int runAccuracyTool (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    try
    {
        const auto options = AccuracyOptions::parse (args);
        if (options.help)
        {
            out << AccuracyOptions::usage();
            return 0;
        }
        return run (options, out);
    }
    catch (const std::exception& e)
    {
        err << "tamberlo-accuracy: " << e.what() << "\n";
    }
    return 2;
}

} // namespace tamberlo::accuracy
