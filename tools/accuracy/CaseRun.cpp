/*
 * Runs one evaluation case through an in-process processor set up the way a user would, and
 * collects what it plays. runCase configures the processor in a fixed order and teaches it from
 * the learn files. It then plays the main recording, capturing per-hit decisions, and the
 * bleed-only recording through the same HostRunner. The helpers open the audio, attach the
 * optional sidechain and turn the captured MIDI into detected notes.
 */
#include "CaseRun.h"

#include "render/HostRunner.h"
#include "render/LearnPass.h"
#include "render/ProcessorSetup.h"

#include <optional>

namespace tamberlo::accuracy
{

namespace
{
    // The block size a DAW commonly renders with; the engine's results do not depend on it.
    constexpr int blockSize = 512;

    // Only note-ons count, each as one detected note with its timestamp and velocity; the
    // timestamp is cast to int64_t, dropping any fraction.
    std::vector<DetectedNote> notesOf (const juce::MidiMessageSequence& sequence)
    {
        std::vector<DetectedNote> notes;
        for (const auto* event : sequence)
            if (event->message.isNoteOn())
                notes.push_back ({ (int64_t) event->message.getTimeStamp(), (int) event->message.getVelocity() });
        return notes;
    }

    // A sidechain is opened only when the given file exists, so passing juce::File() plays without
    // one. decisions stays null unless the caller wants the per-hit record.
    std::vector<DetectedNote> play (HostRunner& runner, const juce::File& main, const juce::File& sidechain,
                                    std::vector<HitEvent>* decisions = nullptr)
    {
        auto input = openAudioFile (main);
        std::optional<AudioFile> sidechainInput;
        if (sidechain.existsAsFile())
            sidechainInput = openAudioFile (sidechain);

        juce::MidiMessageSequence sequence;
        PassSinks sinks;
        sinks.midi = &sequence;
        sinks.hits = decisions;
        runner.run (input, sidechainInput ? &*sidechainInput : nullptr, sinks);
        return notesOf (sequence);
    }
}

CaseNotes runCase (const CaseSpec& evaluationCase, const CaseFiles& files,
                   const std::vector<RenderOptions::Setting>& modeSettings,
                   const std::vector<RenderOptions::Setting>& earlySettings,
                   const std::vector<RenderOptions::Setting>& extraSettings)
{
    // A fresh processor per call keeps the learning and settings of one case or mode from carrying
    // into the next.
    TamberloProcessor processor;
    selectProgram (processor, evaluationCase.program);
    // Mode settings go first, so an early setting with the same id overrides the mode; both are in
    // place before anything is learned.
    for (const auto* settings : { &modeSettings, &earlySettings })
        for (const auto& setting : *settings)
            applySetting (processor, setting);

    HostRunner runner (processor, blockSize);
    HitCounts learned;
    auto learnTarget = openAudioFile (files.learnTarget());
    // The target is learned before the bleed, and the hit counts of the two passes are summed into
    // learned.
    learned += learnFrom (processor, runner, learnTarget, LearnMode::target);
    // The bleed is learned with the sidechain's microphone connected, as it is in a session.
    auto learnBleed = openAudioFile (files.learnBleed());
    std::optional<AudioFile> learnBleedSidechain;
    if (evaluationCase.sidechainSource)
        learnBleedSidechain = openAudioFile (files.learnBleedSidechain());
    learned += learnFrom (processor, runner, learnBleed, LearnMode::bleed,
                          learnBleedSidechain ? &*learnBleedSidechain : nullptr);
    // AUTO-FIT runs after both learn passes so it sees both; everything applied below can still
    // override what it fitted.
    processor.getEditorLink().autoFit();

    applySetting (processor, { "matchEnable", "1" });
    if (evaluationCase.sidechainSource)
        applySetting (processor, { "scEnable", "1" });
    // Extra settings come last, after AUTO-FIT and the enables, so they win.
    for (const auto& setting : extraSettings)
        applySetting (processor, setting);

    CaseNotes result;
    // The snapshot is taken after every setting, so it shows the values actually played with. Ids
    // this build lacks are skipped, and the trailing spaces are trimmed by the dump.
    for (const auto* id : { "threshold", "sensitivity", "retrigger", "hpf", "lpf", "inLow", "inHigh", "matchAmount" })
        if (auto* parameter = processor.parameters.getParameter (id))
            result.fittedSettings << id << "=" << parameter->getCurrentValueAsText() << "  ";
    result.learnedTarget = learned.learnedTarget;
    result.learnedBleed = learned.learnedBleed;
    // Both recordings reuse the learned runner; only the main one records decisions.
    result.notes = play (runner, files.main(), evaluationCase.sidechainSource ? files.sidechain() : juce::File(),
                         &result.decisions);
    result.bleedNotes = play (runner, files.bleedOnly(), evaluationCase.sidechainSource ? files.bleedOnlySidechain() : juce::File());
    return result;
}

} // namespace tamberlo::accuracy
