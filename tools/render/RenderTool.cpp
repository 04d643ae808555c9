/*
 * Runs the render tool: it parses the options, then either hands a kit run to renderKit or renders
 * one input through a TamberloProcessor driven by HostRunner. A render opens every recording
 * first, rejects output paths that clash with an input or with each other, and opens every output
 * as a PendingOutput before any processing. The processor then gets its program, state, settings
 * and edit requests. Each learn file is played in its learn mode, and the input is played last
 * into the audio, MIDI and hit sinks. The outputs are filled and committed only after all of this
 * has returned without throwing, and then the summary is printed as text or JSON.
 */
#include "RenderTool.h"
#include "DemoPerformance.h"
#include "HostRunner.h"
#include "KitMode.h"
#include "PendingOutput.h"
#include "ProgressBar.h"
#include "ProcessorSetup.h"
#include "RenderOptions.h"
#include "RenderReport.h"
#include "ToolError.h"

#include <optional>

namespace tamberlo
{

namespace
{
    // The folder is resolved against the current working directory, so a demo run writes wherever
    // the tool is started.
    constexpr const char* demoFolderName = "tamberlo-demo";

    /** Writes the demo's recordings into ./tamberlo-demo/ and points the options at them. */
    void prepareDemo (RenderOptions& options)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (demoFolderName);
        // An existing directory is reused; only a failed creation becomes a ToolError.
        if (! folder.isDirectory() && ! folder.createDirectory())
            throw ToolError ((describeFile (folder) + ": cannot be created").toStdString());

        // All four recordings are written at DemoPerformance::sampleRate, so the kick and snare
        // files share one rate, as openSidechain requires.
        const auto demo = DemoPerformance::create();
        writeAudioFile (folder.getChildFile ("kick.wav"), demo.kickMic, DemoPerformance::sampleRate);
        writeAudioFile (folder.getChildFile ("snare.wav"), demo.snareMic, DemoPerformance::sampleRate);
        writeAudioFile (folder.getChildFile ("learn-kick.wav"), demo.learnKick, DemoPerformance::sampleRate);
        writeAudioFile (folder.getChildFile ("learn-bleed.wav"), demo.learnBleed, DemoPerformance::sampleRate);

        options.input = folder.getChildFile ("kick.wav");
        options.sidechain = folder.getChildFile ("snare.wav");
        // The snare mic is routed to the sidechain, so the demo switches its bleed rejection on.
        options.settings.insert (options.settings.begin(), { keyOf (ParamId::scEnable), "1" });
        options.midi = folder.getChildFile ("kick.mid");
        options.hits = folder.getChildFile ("hits.csv");
        options.audio = folder.getChildFile ("processed.wav");
        options.saveState = folder.getChildFile ("tamberlo.state");
    }

    /** A sidechain recording, which must run at the rate of the recording it goes with (`whose`). */
    AudioFile openSidechain (const juce::File& file, double rate, const juce::String& whose)
    {
        // The rates must match exactly, with no resampling: a 44100 Hz sidechain beside a 48000 Hz
        // input throws, and so would 48000.5 beside 48000.
        auto sidechain = openAudioFile (file);
        if (! juce::exactlyEqual (sidechain.sampleRate, rate))
            throw ToolError ((describeFile (file) + ": sample rate " + juce::String (sidechain.sampleRate)
                              + " Hz differs from " + whose + " " + juce::String (rate) + " Hz").toStdString());
        return sidechain;
    }

    // The options are taken by value so that prepareDemo can rewrite them for a demo run.
    int render (RenderOptions options, std::ostream& out, std::ostream& err, bool errIsTerminal)
    {
        const bool demo = options.isDemo();
        if (demo)
            prepareDemo (options);

        // The clock starts after the demo files are written, so the real-time factor counts file
        // opening, the learn passes and the main pass, but not the demo preparation.
        const auto started = juce::Time::getMillisecondCounterHiRes();

        auto input = openAudioFile (options.input);
        std::optional<AudioFile> sidechain;
        if (options.sidechain != juce::File())
            sidechain = openSidechain (options.sidechain, input.sampleRate, "the input's");
        // learnSidechains stays index-parallel to learnFiles: each iteration pushes an empty
        // optional first, and only fills it when that learn file has a sidechain.
        std::vector<AudioFile> learnFiles;
        std::vector<std::optional<AudioFile>> learnSidechains;
        for (const auto& learn : options.learnFiles)
        {
            learnFiles.push_back (openAudioFile (learn.file));
            learnSidechains.emplace_back();
            if (learn.sidechain != juce::File())
                learnSidechains.back() = openSidechain (learn.sidechain, learnFiles.back().sampleRate,
                                                        describeFile (learn.file) + "'s");
        }

        // An output must not replace a file the run reads, nor another output.
        juce::Array<juce::File> taken { options.input, options.sidechain, options.state };
        for (const auto& learn : options.learnFiles)
            taken.addArray ({ learn.file, learn.sidechain });
        // An absent output is an empty File. Because taken also holds empty Files for absent
        // inputs, an absent output is skipped before the check, or it would always clash. Each
        // accepted target joins taken, so giving the same path for --midi and --hits throws on the
        // second.
        for (const auto& target : { options.midi, options.hits, options.audio, options.saveState })
        {
            if (target == juce::File())
                continue;
            if (taken.contains (target))
                throw ToolError ((describeFile (target) + ": cannot be written: the run reads it or writes it already").toStdString());
            taken.add (target);
        }

        // Every output is opened before any work, so an unwritable path fails at once.
        const auto pending = [] (const juce::File& target)
        {
            // Absent outputs stay nullptr, and every later use tests for that.
            return target != juce::File() ? std::make_unique<PendingOutput> (target) : nullptr;
        };
        auto midiOut = pending (options.midi), hitsOut = pending (options.hits), audioOut = pending (options.audio),
             stateOut = pending (options.saveState);

        // Program, then restored state, then the individual settings are applied in that order, so
        // each later step acts on top of the earlier ones.
        TamberloProcessor processor;
        if (options.program.isNotEmpty())
            selectProgram (processor, options.program);
        if (options.state != juce::File())
            loadState (processor, options.state);
        for (const auto& setting : options.settings)
            applySetting (processor, setting);

        // Requests, like the window's buttons: the next block applies them, after any restored state.
        auto& link = processor.getEditorLink();
        if (options.clearTarget)
            link.requestClearTarget();
        if (options.clearBleed)
            link.requestClearBleed();

        HostRunner runner (processor, options.blockSize);

        RunSummary summary;
        for (size_t i = 0; i < learnFiles.size(); ++i)
        {
            // Learn passes get empty sinks, so they produce no output files. Their hit counts are
            // summed into summary.learning.
            link.requestLearnMode (options.learnFiles[i].asTarget ? LearnMode::target : LearnMode::bleed);
            summary.learning += runner.run (learnFiles[i], learnSidechains[i] ? &*learnSidechains[i] : nullptr, {});
        }
        // Learning is switched off before the main pass, so the input is only played, not learned.
        link.requestLearnMode (LearnMode::off);

        // A failed auto-fit is only a warning; the run carries on with the threshold and input
        // range unchanged.
        if (options.autoFit && ! link.autoFit() && ! options.quiet)
            err << "tamberlo-render: --auto-fit: no hit has been learned as target; threshold and input range unchanged\n";

        std::unique_ptr<juce::AudioFormatWriter> audioWriter;
        if (audioOut != nullptr)
            audioWriter = createAudioWriter (options.audio, audioOut->takeStream(), input.sampleRate, input.numChannels,
                                             (int) input.reader->bitsPerSample);

        juce::MidiMessageSequence notes;
        std::vector<HitEvent> hits;
        // The bar is shown only on a terminal, when not quiet, and for inputs longer than
        // progressFromSeconds.
        ProgressBar progress (err, errIsTerminal && ! options.quiet && input.durationSeconds() > progressFromSeconds);

        PassSinks sinks;
        sinks.audio = audioWriter.get();
        sinks.midi = &notes;
        sinks.hits = &hits;
        sinks.progress = [&progress] (double fraction) { progress.show (fraction); };
        summary.hits = runner.run (input, sidechain ? &*sidechain : nullptr, sinks);
        // Read after the main pass, so it reflects that pass's sidechain timing.
        summary.sidechainLateMs = link.getSidechainLateMs();

        if (hitsOut != nullptr)
            writeHitsCsv (hitsOut->stream(), hits, input.sampleRate);
        if (midiOut != nullptr)
        {
            const auto resolution = midiResolutionFor (input.sampleRate, options.bpm, options.ticksPerQuarter);
            writeMidiFile (midiOut->stream(), notes, input.sampleRate, resolution.bpm, resolution.ticksPerQuarter);
        }
        if (stateOut != nullptr)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            stateOut->stream().write (state.getData(), state.getSize());
        }
        // The writer finishes the header when it is destroyed, so it must be reset before commit;
        // committing earlier would move an unfinished WAV into place.
        audioWriter.reset(); // finishes the file's header before it is moved into place

        // Commits run in the order audio, MIDI, hits, state, and summary.written lists the files
        // in that same order.
        for (auto* output : { audioOut.get(), midiOut.get(), hitsOut.get(), stateOut.get() })
            if (output != nullptr)
            {
                output->commit();
                summary.written.add (describeFile (output->getTarget()));
            }

        const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        summary.file = describeFile (options.input);
        summary.durationSeconds = input.durationSeconds();
        summary.sampleRate = input.sampleRate;
        summary.numChannels = input.numChannels;
        // The floor on elapsed time prevents a division by zero. For example, a 10 s input
        // rendered in 0.5 s gives a factor of 20.
        summary.realTimeFactor = summary.durationSeconds / std::max (elapsedSeconds, 1.0e-6);

        // JSON takes precedence over quiet: with both flags set, the JSON line is still printed.
        if (options.json)
            out << summary.toJson() << "\n";
        else if (! options.quiet)
        {
            if (demo)
                out << "Demo: a kick close-mic with snare and hi-hat bleed, the snare mic as its bleed sidechain.\n";
            out << summary.toText();
            if (demo)
                out << "Demo files are in " << options.input.getParentDirectory().getFullPathName() << "/\n";
        }
        return 0;
    }
}

int runRenderTool (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    try
    {
        const auto options = RenderOptions::parse (args);
        // Help is checked before kit mode, so --help never renders anything.
        if (options.help)
        {
            out << RenderOptions::usage();
            return 0;
        }
        if (options.kit.isKit())
            return renderKit (options, out, err, errIsTerminal);
        return render (options, out, err, errIsTerminal);
    }
    catch (const ToolError& e)
    {
        // A ToolError's text is shown as it stands. Any other std::exception is marked as
        // internal. Both fall through to exit status 2.
        err << "tamberlo-render: " << e.what() << "\n";
    }
    catch (const std::exception& e)
    {
        err << "tamberlo-render: internal error: " << e.what() << "\n";
    }
    return 2;
}

} // namespace tamberlo
