#pragma once

#include "Performance.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <vector>

namespace tamberlo::accuracy
{

/** One case of the set: which drum is wanted, what the drummer plays, how it is recorded and which factory
    program a user would start from. */
struct CaseSpec
{
    juce::String name;
    juce::String program;
    Drum wanted = Drum::kick;
    Groove groove = Groove::rock;
    double sampleRate = 48000.0;
    double seconds = 30.0;
    std::optional<Drum> sidechainSource; // the main bleed source's own close mic, fed to the sidechain input
    std::vector<Drum> loudBleed;         // drums that reach the wanted mic at 12-16 dB down instead of 18-30
    bool hum = false;
    uint64_t seed = 1;
    KitName kit = KitName::blackPearl;
};

const std::vector<CaseSpec>& evaluationCases();

/** A wanted stroke as the scorer sees it: its first sample in the case's recording. */
struct TruthStroke
{
    int64_t sample = 0;
    int velocity = 0;
    StrokeKind kind = StrokeKind::normal;
    int hiddenSamples = 0; // how long the stroke stays below the room noise's RMS after its first sample
};

/** One close mic of a multitrack take: its drum, with every other drum of the kit as bleed and the room's noise,
    the truth of its own drum's strokes, and a soundcheck of its drum alone to learn from. */
struct KitTakeMic
{
    Drum drum = Drum::kick;
    std::vector<float> samples, soundcheck;
    std::vector<TruthStroke> truth;
};

/** Records `strokes` (the whole kit's, `seconds` long) on a close mic for each drum of `mics`, in that order.
    `seed` draws each mic's bleed paths, level play and noise; `performance` plays the soundchecks. */
std::vector<KitTakeMic> recordKitTake (const DrumKit& kit, const std::vector<Stroke>& strokes, double seconds,
                                       const std::vector<Drum>& mics, double sampleRate, uint64_t seed, Prng& performance);

/** The files of one case, in its own folder of the set. */
struct CaseFiles
{
    juce::File folder;

    juce::File main() const               { return folder.getChildFile ("main.wav"); }
    juce::File sidechain() const          { return folder.getChildFile ("sidechain.wav"); }
    juce::File learnTarget() const        { return folder.getChildFile ("learn-target.wav"); }
    juce::File learnBleed() const         { return folder.getChildFile ("learn-bleed.wav"); }
    juce::File learnBleedSidechain() const { return folder.getChildFile ("learn-bleed-sidechain.wav"); }
    juce::File bleedOnly() const          { return folder.getChildFile ("bleed-only.wav"); }
    juce::File bleedOnlySidechain() const { return folder.getChildFile ("bleed-only-sidechain.wav"); }
    juce::File truth() const              { return folder.getChildFile ("truth.csv"); }

    std::vector<TruthStroke> readTruth() const;
};

/** The evaluation set on disk. It is built once and rebuilt only when its stamp (the generator's version
    and the kits' folder) no longer matches. */
class EvaluationSet
{
public:
    EvaluationSet (const juce::File& folderToUse, const juce::File& drumkitsFolderToUse);

    bool isCurrent() const;

    /** Builds every case on up to `threads` threads; throws std::runtime_error when the kit cannot be read. */
    void build (int threads);

    CaseFiles filesFor (const CaseSpec& evaluationCase) const { return { folder.getChildFile (evaluationCase.name) }; }

private:
    juce::String stamp() const;

    juce::File folder, drumkitsFolder;
};

} // namespace tamberlo::accuracy
