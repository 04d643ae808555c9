#pragma once

#include "Compressor.h"
#include "DetectionFilter.h"
#include "EngineListener.h"
#include "EngineSettings.h"
#include "FrameTelemetry.h"
#include "Gate.h"
#include "HitDetector.h"
#include "LearnedHits.h"
#include "MidiScheduler.h"
#include "OnsetLocator.h"
#include "SidechainBleedLevel.h"
#include "SidechainBleedPath.h"
#include "SoundProfile.h"
#include "BandAnalyser.h"
#include "BleedMixture.h"
#include "AttackAligner.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tamberlo
{

/** The signal-processing core: detection, matching, MIDI scheduling, gate, compressor and telemetry.
    A plain object used only on the audio thread; all storage is sized in prepare(). */
class TriggerEngine
{
public:
    TriggerEngine() = default;

    void prepare (double newSampleRate, int newNumChannels);
    void reset();
    void process (const float* const* inputs, float* const* outputs, int numChannelsInCall,
                  const float* sidechain, int numSamples, EngineListener& listener);

    /** The fingerprint of the hit detected at detectTime, from the mono input still held in the ring. */
    Fingerprint computeFeatures (int64_t detectTime) noexcept;

    // Written by the processor between process calls.
    EngineSettings settings;
    LearnMode learnMode = LearnMode::off;
    int32_t testNoteVelocity = -1;
    SoundProfile targetProfile, bleedProfile;
    LearnedHits targetHits, bleedHits;  // the latest learned hits with their levels, cleared with the profiles
    float learnedMin = 100.0f, learnedMax = -100.0f;

    // Configuration, set by prepare(); the construction values are those of 48 kHz.
    double sampleRate = 48000.0;
    int32_t numChannels = 2;
    int32_t rateFactor = 1;
    int32_t fftSize = 512;
    int32_t preOnsetSamples = 32;
    int32_t delaySamples = 768;
    int32_t samplesPerFrame = 64;

    static int32_t rateFactorFor (double sampleRate) noexcept;

    // Read-only views for tests and tools.
    int64_t getSampleCounter() const noexcept { return sampleCounter; }
    const BandAnalyser& getAnalyser() const noexcept { return analyser; }
    const HitDetector& getDetector() const noexcept { return detector; }
    const MidiScheduler& getMidi() const noexcept { return midi; }
    const Gate& getGate() const noexcept { return gate; }

private:
    /** Everything derived from the settings once per process call. */
    struct BlockValues
    {
        HitDetector::Timing detection;
        Gate::Timing gate;
        Compressor::Settings compressor;
        float outputGain = 1.0f;
        float mix = 1.0f;
    };

    void updateFilters() noexcept;
    template <bool precise>
    void processSamples (const float* const* inputs, float* const* outputs, const float* sidechain, int n, int nCh,
                         EngineListener& listener) noexcept;
    void serveTestNote (EngineListener& listener) noexcept;
    void finaliseHit (PendingHit& hit, EngineListener& listener) noexcept;
    void scheduleNote (int64_t time, int velocity) noexcept;
    int64_t hitStart (int64_t detectTime, int64_t lead, int64_t bodyLag = 0) noexcept;
    /** Where a triggered hit's note goes: its start, or the stroke that follows bleed it was placed on. */
    int64_t strokeAfterBleed (int64_t start, int64_t detectTime, int64_t t) noexcept;
    /** Precise: where the drum's learned attack fits the take best in (start, latest], or start when it fits
        nowhere there. */
    int64_t learnedAttackAfter (int64_t start, int64_t latest, int64_t t) const noexcept;
    /** Precise: after a start on the sidechain drum's bleed, the drum's stroke within the band filter's delay,
        where its learned attack fits the take (stroke, from learnedAttackAfter()); the start itself when none
        fits or the bleed does not explain the band up to it. */
    int64_t attackAfterSidechainBleed (int64_t start, int64_t stroke) const noexcept;
    /** Precise: after a start on the sidechain drum's bleed, the stroke that rises as an onset past the
        bleed's own rise (which ends at startsRiseEnd), or the start itself. */
    int64_t onsetPastSidechainBleed (int64_t start, int64_t startsRiseEnd, int64_t latest) noexcept;
    /** Precise: where a note placed at `stroke` after a start on the sidechain drum's bleed still sits on that
        bleed, the drum's stroke that rises after it once the bleed is taken out of the band; or stroke itself. */
    int64_t strokeUnderSidechainBleed (int64_t stroke, int64_t latest, int64_t t) noexcept;
    /** Precise: whether the detection band in [from, to) is no louder than the sidechain drum's learned
        bleed, for what the sidechain heard up to the bleed path's delay before. */
    bool sidechainBleedExplains (int64_t from, int64_t to) const noexcept;
    /** The input and the detection band as the onset searches read them. */
    OnsetLocator::Input locatorInput() const noexcept;
    double lowPassCorner() const noexcept;
    int64_t bodyCycleSamples() const noexcept;
    void locateRepeat (PendingHit& hit, int64_t t) noexcept;
    /** Precise: a plain stroke's start looked for before the reach its complete frame leaves it. */
    void lookBeyondReach (PendingHit& hit, int64_t t) noexcept;
    /** A hit whose start was found before its frame was complete: its frame is taken frameLead after that start
        (at its detection at the latest), and it is decided once that frame is complete, not before notBefore. */
    void decideFrom (PendingHit& hit, int64_t start, int64_t frameLead, int64_t notBefore) noexcept;
    /** Precise: where the drum's learned attack fits best within the look-ahead's reach from sample t, when
        it fits well there; otherwise detectTime. */
    int64_t learnedAttackBeyondReach (int64_t detectTime, int64_t t) const noexcept;
    /** Precise: where the learned attack fits best from earliest up to latest (where its template, or where
        the whole one fits nowhere as much of it as the ring holds, still lies in the ring at sample t), when it
        fits well there. */
    std::optional<int64_t> learnedAttackIn (int64_t earliest, int64_t latest, int64_t t) const noexcept;
    int64_t repeatLocateWait() const noexcept;
    int64_t bandDelaySamples() const noexcept;
    /** maxBleedPathMs and attackFitSpreadMs at this rate, in samples. */
    int64_t bleedPathSamples() const noexcept;
    int64_t attackFitSpreadSamples() const noexcept;
    float targetLikeness (const Fingerprint& features, float levelDb, const LevelModel& targetModel) const noexcept;
    float bleedLikeness (const Fingerprint& features, float levelDb, const LevelModel& targetModel) const noexcept;
    /** The drum with one learned bleed sound, closest to the hit: its similarity is -1 unless it is as
        alike as the match amount asks and more alike than the closest bleed sound, within the learned
        levels' reach. */
    Mixture drumWithBleedMatch (const Fingerprint& features, float levelDb, const LevelModel& targetModel,
                                float bleedSimilarity) const noexcept;
    /** How much a hit the match rejected sounds like the drum under bleed, given the drum with one bleed sound
        closest to it, when that may make it the drum (-1 when not); it must still beat two learned bleed
        sounds together. */
    static float drumUnderBleedSimilarity (const Mixture& drumWithBleed) noexcept;
    /** Whether a hit heard while the sidechain was louder is louder than that drum's bleed alone gives. */
    bool louderThanSidechainBleedAlone (float levelDb, float sidechainDb, float fellToDb) const noexcept;
    /** Whether such a hit, which the match rejected, is the drum landing with the sidechain's drum: it sounds
        like the drum with bleed. */
    static bool soundsLikeDrumOverSidechainBleed (const Mixture& drumWithBleed, float pairSimilarity) noexcept;
    /** Whether the drum is clearly part of a hit that sounds like learned bleed. */
    static bool drumHeardInBleed (const Mixture& drumWithBleed, float bleedSimilarity) noexcept;
    bool bringsFreshTransient (int64_t start) const noexcept;
    /** Whether a stroke whose attack builds over its first fraction of a millisecond rises there as an onset. */
    bool attackBuildsToOnset (int64_t start) const noexcept;
    bool flamIsFresh (int64_t start, int64_t detectTime, int64_t t) noexcept;
    bool repeatIsFresh (int64_t detectTime, int64_t start, float levelDb, float fellToDb, float fellFromDb) noexcept;
    BlockValues computeBlockValues() const noexcept;
    EngineSettings detectionSettings() const noexcept;
    static constexpr float learningReachDb = 20.0f, learningFloorDb = -60.0f;
    bool bringsSomethingNew (int64_t detectTime) noexcept;
    /** Precise: the learned target's attack, from the located start of the hit learned at `start`, when it
        is the loudest learned yet. */
    void learnAttack (int64_t start, float levelDb, int64_t t) noexcept;
    /** Precise: a triggered hit's start moved earlier to where the learned attack fits the take, never
        before the decided hit's note may go nor onto the last triggered hit. */
    int64_t alignOnLearnedAttack (int64_t start, int64_t t) const noexcept;
    // A doubling of the energy within 1 ms: beyond what chance gives in steady noise.
    static constexpr float freshRiseDb = 3.0f;
    static constexpr float faintPrecursorDb = 20.0f;  // bleed before a stroke: a tenth of its level or less
    static constexpr double maxBleedPathMs = 5.0;     // 1.7 m of air: wider than a kit
    // A waveform fit over fewer independent samples of the band than this (twice its width times the window)
    // fits almost any two of its signals at some lag: a kick's 20-180 Hz band holds 1.5 over the 4.6 ms fitted,
    // a floor tom's 45-900 Hz band 4.6 over 2.7 ms.
    static constexpr double minimumFitSamples = 3.0;
    // A take's stroke fits the learned attack best within this of its own start (0.1-1 ms give the same notes).
    static constexpr double attackFitSpreadMs = 0.5;
    // A slowly building attack is looked at up to 0.75 ms into the stroke, in steps of a quarter millisecond
    // (up to 0.5 or 1 ms give the same notes).
    static constexpr double attackStepMs = 0.25;
    static constexpr int attackSteps = 3;

    int64_t sampleCounter = 0;
    BlockValues block;

    DetectionFilter detectionFilter, sidechainFilter;
    float appliedHpf = -1.0f, appliedLpf = -1.0f;
    HitDetector detector;

    std::vector<float> monoRing;
    int64_t monoMask = 0;
    BandAnalyser analyser;
    OnsetLocator onsetLocator;
    int64_t earliestStartLead = 0;  // how far before its detection a hit's start may be placed
    int64_t repeatStartLead = 0;    // the same for a Precise repeat, located before its frame is complete
    int64_t lastHitStart = HitDetector::longAgo;
    AttackAligner attackAligner;
    int64_t lastTriggeredStart = HitDetector::longAgo;  // the start of the last hit that triggered
    int64_t strokeMovedOnto = HitDetector::longAgo;  // the last stroke a note was moved onto, after bleed
    float lastStrokeLevelDb = -1000.0f;       // the level of the last stroke that triggered
    SidechainBleedLevel sidechainBleed;       // Precise: how loud the sidechain's drum bleeds into the main mic
    static constexpr float farSofterDb = 12.0f; // a quarter of its level

    MidiScheduler midi;

    std::vector<std::vector<float>> channelDelays;
    std::vector<float> detectionDelay;
    std::vector<float> sidechainRing; // the detection-filtered sidechain, on the detection ring's clock
    std::vector<float> bleedCancelled; // the detection band less the sidechain drum's predicted bleed, where searched
    SidechainBleedFinder bleedFinder;
    std::vector<float> delayedSamples; // this sample's delayed input per channel
    int64_t delayMask = 0;
    int64_t detectionMask = 0;

    Gate gate;
    Compressor compressor;
    FrameTelemetry telemetry;
};

} // namespace tamberlo
