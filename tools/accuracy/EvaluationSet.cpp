/*
 * Generates the synthetic evaluation set on disk and describes its cases. For each case it draws
 * bleed paths and plays the case's groove. It then mixes the close mic, bleed from the other
 * drums, room noise and optional hum into a main recording, plus a sidechain recording where the
 * case has a source. Alongside the audio it writes a truth CSV, a soundcheck to learn from and two
 * bleed-only takes. All randomness comes from Prng streams seeded from the case's seed.
 * EvaluationSet stamps its folder with the set version and kit path so a run can tell whether the
 * set is current, and build reads each kit once per rate before the cases run in parallel.
 */
#include "EvaluationSet.h"
#include "MicMixer.h"
#include "render/ParallelJobs.h"

#include "render/AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace tamberlo::accuracy
{

namespace
{
    // Raise whenever the generator or the case table changes what it writes: the next run rebuilds the set.
    constexpr int setVersion = 8;

    // Levels in dBFS: the noise is added to every mic, and the same level is passed to addClose;
    // the hum goes only into cases that ask for it.
    constexpr float roomNoiseDb = -65.0f;
    constexpr float humDb = -54.0f;
    // Added after the last stroke of every recording so its final hits can ring out inside the
    // file.
    constexpr double tailSeconds = 1.0;
    // Number of soundcheck strokes, spread evenly from velocity 20 to 127.
    constexpr int learnedHits = 12;
    // Lengths in seconds of the bleed take used for learning and of the bleed-only take counted
    // for false triggers.
    constexpr double learnBleedSeconds = 12.0, bleedOnlySeconds = 20.0;

    /** How every other drum of the kit, and the wanted drum on the sidechain's mic, is recorded in one case. */
    struct MicPaths
    {
        // Indexed by drum; the wanted drum's entry is drawn too, so the stream stays aligned, but
        // record() never uses it.
        std::array<BleedPath, numDrums> intoWanted;
        BleedPath wantedIntoSidechain;
    };

    // Each path takes three draws in a fixed order, so reordering them changes every later draw.
    // Example at 48 kHz: a 2.5 ms delay gives lround(0.0025 × 48000) = 120 samples, within the 1
    // to 4 ms range.
    BleedPath drawPath (Prng& random, double sampleRate, float quietestDb, float loudestDb)
    {
        BleedPath path;
        path.gainDb = (float) random.between ((double) quietestDb, (double) loudestDb);
        path.delaySamples = (int) std::lround (random.between (1.0, 4.0) * 0.001 * sampleRate);
        path.lowpassHz = (float) random.between (2500.0, 8000.0);
        return path;
    }

    // Drums listed in loudBleed reach the wanted mic at −16 to −12 dB and all others at −30 to −18
    // dB; the path of the wanted drum into the sidechain mic is drawn last, at −18 to −12 dB.
    MicPaths drawPaths (const CaseSpec& evaluationCase, Prng& random)
    {
        MicPaths paths;
        for (int d = 0; d < numDrums; ++d)
        {
            const bool loud = std::find (evaluationCase.loudBleed.begin(), evaluationCase.loudBleed.end(), (Drum) d) != evaluationCase.loudBleed.end();
            paths.intoWanted[(size_t) d] = loud ? drawPath (random, evaluationCase.sampleRate, -16.0f, -12.0f)
                                                : drawPath (random, evaluationCase.sampleRate, -30.0f, -18.0f);
        }
        paths.wantedIntoSidechain = drawPath (random, evaluationCase.sampleRate, -18.0f, -12.0f);
        return paths;
    }

    struct Recording
    {
        std::vector<float> main, sidechain;
        std::vector<int> hidden; // per wanted stroke, see TruthStroke
    };

    // The length covers the played seconds plus the tail. The main mic gets the wanted drum close,
    // every other drum as bleed, then room noise and optional hum. The sidechain mic gets its
    // source drum close and the wanted drum as bleed. All of it draws from one mixing stream in
    // this order.
    Recording record (const CaseSpec& evaluationCase, const DrumKit& kit, const MicPaths& paths,
                      const std::vector<Stroke>& strokes, double seconds, Prng& random)
    {
        const auto length = (int64_t) std::llround ((seconds + tailSeconds) * evaluationCase.sampleRate);
        MicMixer main (kit, evaluationCase.sampleRate, length);
        // The close mic is added at 0 dB; it returns the hidden-sample count for each wanted
        // stroke, in stroke order.
        const auto hidden = main.addClose (strokes, evaluationCase.wanted, 0.0f, random, roomNoiseDb);
        for (int d = 0; d < numDrums; ++d)
            if ((Drum) d != evaluationCase.wanted)
                main.addBleed (strokes, (Drum) d, paths.intoWanted[(size_t) d], random);
        main.addRoomNoise (roomNoiseDb, random);
        if (evaluationCase.hum)
            main.addHum (humDb, random);

        // The sidechain stays empty when the case has no source.
        Recording result { main.getSamples(), {}, hidden };
        if (evaluationCase.sidechainSource)
        {
            MicMixer sidechain (kit, evaluationCase.sampleRate, length);
            sidechain.addClose (strokes, *evaluationCase.sidechainSource, 0.0f, random, roomNoiseDb);
            sidechain.addBleed (strokes, evaluationCase.wanted, paths.wantedIntoSidechain, random);
            sidechain.addRoomNoise (roomNoiseDb, random);
            result.sidechain = sidechain.getSamples();
        }
        return result;
    }

    // Takes the list by value and removes every stroke of the drum; remove_if keeps the rest in
    // their order.
    std::vector<Stroke> without (std::vector<Stroke> strokes, Drum drum)
    {
        strokes.erase (std::remove_if (strokes.begin(), strokes.end(), [drum] (const Stroke& s) { return s.drum == drum; }),
                       strokes.end());
        return strokes;
    }

    /** A soundcheck of the wanted drum alone: single strokes from soft to loud, in a shuffled order. */
    std::vector<Stroke> soundcheck (Drum drum, Prng& random, double& seconds)
    {
        // The toms ring longer, so their strokes are 1.2 s apart instead of 0.75 s.
        const bool ringing = drum == Drum::rackTom || drum == Drum::floorTom;
        const double spacing = ringing ? 1.2 : 0.75;
        std::vector<int> velocities;
        // Integer steps from 20 to 127: i = 0 gives 20, i = 1 gives 20 + 107 / 11 = 29, and i = 11
        // gives 127.
        for (int i = 0; i < learnedHits; ++i)
            velocities.push_back (20 + (127 - 20) * i / (learnedHits - 1));
        // Shuffles by swapping each position, from the end, with the index drawn by
        // random.between(0, i).
        for (size_t i = velocities.size() - 1; i > 0; --i)
            std::swap (velocities[i], velocities[(size_t) random.between (0, (int) i)]);

        std::vector<Stroke> strokes;
        for (size_t i = 0; i < velocities.size(); ++i)
            strokes.push_back ({ drum, 0.5 + spacing * (double) i, velocities[i], StrokeKind::normal });
        // Covers the last stroke plus one spacing. Example for a kick: the strokes run from 0.5 s
        // to 8.75 s, and seconds is 9.5; record() then adds the tail.
        seconds = 0.5 + spacing * learnedHits;
        return strokes;
    }

    void write (const juce::File& file, const std::vector<float>& samples, double sampleRate)
    {
        auto* data = const_cast<float*> (samples.data()); // the buffer only reads through it
        // The AudioBuffer refers to the vector's data as a single channel instead of copying it.
        writeAudioFile (file, juce::AudioBuffer<float> (&data, 1, (int) samples.size()), sampleRate);
    }

    /** The wanted drum's strokes as the scorer sees them; `hidden` holds one entry per wanted stroke. */
    std::vector<TruthStroke> truthOf (const std::vector<Stroke>& strokes, const std::vector<int>& hidden, Drum wanted,
                                      double sampleRate)
    {
        // The running count of truth entries indexes hidden, so the n-th wanted stroke in list
        // order gets hidden[n].
        std::vector<TruthStroke> truth;
        for (const auto& stroke : strokes)
            if (stroke.drum == wanted)
                truth.push_back ({ sampleAt (stroke.seconds, sampleRate), stroke.velocity, stroke.kind, hidden[truth.size()] });
        return truth;
    }

    void writeTruth (const juce::File& file, const std::vector<TruthStroke>& truth)
    {
        // readTruth skips this header row and keeps only lines with exactly these four fields.
        juce::String text ("sample,velocity,kind,hidden_samples\n");
        for (const auto& stroke : truth)
            text << juce::String (stroke.sample) << "," << stroke.velocity << "," << kindName (stroke.kind) << ","
                 << stroke.hiddenSamples << "\n";
        if (! file.replaceWithText (text, false, false, "\n"))
            throw std::runtime_error ((file.getFullPathName() + ": cannot be written").toStdString());
    }

    /** One take of the rock groove as a multitrack (kick, snare, rack tom and floor tom mics), with each mic's
        truth and a soundcheck to learn from: material for whole-kit tools. */
    void buildKitTake (const DrumKit& kit, const juce::File& takeFolder)
    {
        if (! takeFolder.createDirectory())
            throw std::runtime_error ((takeFolder.getFullPathName() + ": cannot be created").toStdString());

        // The take's rate, length and seed are fixed, so it does not depend on the case table.
        constexpr double seconds = 30.0, sampleRate = 48000.0;
        constexpr uint64_t seed = 31;
        Prng performance (seed);
        const auto strokes = playGroove (Groove::rock, seconds, performance);
        // The performance stream has already produced the groove and goes on to draw each mic's
        // soundcheck, in mic order.
        const auto mics = recordKitTake (kit, strokes, seconds, { Drum::kick, Drum::snare, Drum::rackTom, Drum::floorTom },
                                         sampleRate, seed, performance);
        for (const auto& mic : mics)
        {
            // Spaces become dashes, so the rack tom's files are rack-tom.wav, rack-tom-truth.csv
            // and rack-tom-learn.wav.
            const auto name = juce::String (drumName (mic.drum)).replaceCharacter (' ', '-');
            write (takeFolder.getChildFile (name + ".wav"), mic.samples, sampleRate);
            writeTruth (takeFolder.getChildFile (name + "-truth.csv"), mic.truth);
            write (takeFolder.getChildFile (name + "-learn.wav"), mic.soundcheck, sampleRate);
        }
    }

    void buildCase (const CaseSpec& evaluationCase, const DrumKit& kit, const CaseFiles& files)
    {
        if (! files.folder.createDirectory())
            throw std::runtime_error ((files.folder.getFullPathName() + ": cannot be created").toStdString());

        // What is played and how it is recorded come from separate streams, so a change in the
        // mixing draws does not shift the groove.
        Prng performance (evaluationCase.seed), mixing (evaluationCase.seed * 7919 + 17);
        // The paths are drawn once and reused for the recording, the soundcheck and both bleed
        // takes, so the learn material comes through the same mic paths as the scored recording.
        const auto paths = drawPaths (evaluationCase, mixing);

        const auto strokes = playGroove (evaluationCase.groove, evaluationCase.seconds, performance);
        const auto played = record (evaluationCase, kit, paths, strokes, evaluationCase.seconds, mixing);
        write (files.main(), played.main, evaluationCase.sampleRate);
        if (evaluationCase.sidechainSource)
            write (files.sidechain(), played.sidechain, evaluationCase.sampleRate);

        writeTruth (files.truth(), truthOf (strokes, played.hidden, evaluationCase.wanted, evaluationCase.sampleRate));

        double soundcheckSeconds = 0.0;
        // The soundcheck continues the performance stream after the groove, so its shuffle depends
        // on the groove's draws.
        const auto learnStrokes = soundcheck (evaluationCase.wanted, performance, soundcheckSeconds);
        // Only the main mic of the soundcheck is written; its sidechain is dropped.
        write (files.learnTarget(), record (evaluationCase, kit, paths, learnStrokes, soundcheckSeconds, mixing).main, evaluationCase.sampleRate);

        // The bleed material is the same kind of playing with the wanted drum silent, each from its own take.
        Prng learnTake (evaluationCase.seed + 1000), bleedTake (evaluationCase.seed + 2000);
        // The learn-bleed take is the same groove with the wanted drum removed, played from its
        // own seed so it is not a copy of the scored recording.
        const auto learnBleed = without (playGroove (evaluationCase.groove, learnBleedSeconds, learnTake), evaluationCase.wanted);
        const auto learnBleedRecording = record (evaluationCase, kit, paths, learnBleed, learnBleedSeconds, mixing);
        write (files.learnBleed(), learnBleedRecording.main, evaluationCase.sampleRate);
        if (evaluationCase.sidechainSource)
            write (files.learnBleedSidechain(), learnBleedRecording.sidechain, evaluationCase.sampleRate);

        // The bleed-only take comes from yet another seed; the tool counts every note the plug-in
        // plays on it as a false trigger.
        const auto bleedOnly = without (playGroove (evaluationCase.groove, bleedOnlySeconds, bleedTake), evaluationCase.wanted);
        const auto bleedRecording = record (evaluationCase, kit, paths, bleedOnly, bleedOnlySeconds, mixing);
        write (files.bleedOnly(), bleedRecording.main, evaluationCase.sampleRate);
        if (evaluationCase.sidechainSource)
            write (files.bleedOnlySidechain(), bleedRecording.sidechain, evaluationCase.sampleRate);
    }
}

// Treats each mic as a case with that drum wanted: no program, no sidechain, no loud bleed and no
// hum. All mics share one stroke list. The mixing seed is offset by the drum's enum value, so each
// mic gets its own paths.
std::vector<KitTakeMic> recordKitTake (const DrumKit& kit, const std::vector<Stroke>& strokes, double seconds,
                                       const std::vector<Drum>& mics, double sampleRate, uint64_t seed, Prng& performance)
{
    CaseSpec take { "kit-take", {}, Drum::kick, Groove::rock, sampleRate, seconds, std::nullopt, {}, false, seed };
    std::vector<KitTakeMic> result;
    for (const auto drum : mics)
    {
        take.wanted = drum;
        Prng mixing (seed * 7919 + (uint64_t) drum);
        const auto paths = drawPaths (take, mixing);
        auto played = record (take, kit, paths, strokes, seconds, mixing);

        double soundcheckSeconds = 0.0;
        // Soundchecks are drawn from the caller's performance stream, so the mic order changes
        // their shuffles.
        const auto learnStrokes = soundcheck (drum, performance, soundcheckSeconds);
        auto learn = record (take, kit, paths, learnStrokes, soundcheckSeconds, mixing);
        result.push_back ({ drum, std::move (played.main), std::move (learn.main),
                            truthOf (strokes, played.hidden, drum, sampleRate) });
    }
    return result;
}

// Built once and kept for the program's life, so pointers into it stay valid. The three
// kick-groove cases share seed 13, so the same performance is rendered at 44.1, 48 and 96 kHz.
const std::vector<CaseSpec>& evaluationCases()
{
    static const std::vector<CaseSpec> cases {
        { "kick-dynamics",   "Kick In",   Drum::kick,     Groove::kickDynamics, 48000.0, 30.0, Drum::snare, { Drum::snare }, false, 11 },
        { "kick-double",     "Kick In",   Drum::kick,     Groove::doubleKick,   48000.0, 25.0, Drum::snare, { Drum::snare }, false, 12 },
        { "kick-groove-44k", "Kick In",   Drum::kick,     Groove::rock,         44100.0, 30.0, Drum::snare,
          { Drum::snare, Drum::rackTom, Drum::floorTom }, false, 13 },
        { "kick-groove-48k", "Kick In",   Drum::kick,     Groove::rock,         48000.0, 30.0, Drum::snare,
          { Drum::snare, Drum::rackTom, Drum::floorTom }, false, 13 },
        { "kick-groove-96k", "Kick In",   Drum::kick,     Groove::rock,         96000.0, 30.0, Drum::snare,
          { Drum::snare, Drum::rackTom, Drum::floorTom }, false, 13 },
        { "snare-ghosts",    "Snare Top", Drum::snare,    Groove::snareGhosts,  48000.0, 30.0, Drum::hiHat, { Drum::hiHat }, false, 14 },
        { "snare-flams",     "Snare Top", Drum::snare,    Groove::snareFlams,   48000.0, 30.0, Drum::hiHat,
          { Drum::hiHat, Drum::kick }, false, 15 },
        { "floor-tom",       "Floor Tom", Drum::floorTom, Groove::floorTom,     48000.0, 30.0, Drum::kick,
          { Drum::crash, Drum::ride, Drum::kick }, true, 16 },
        { "pacific-kick-groove", "Kick In", Drum::kick,   Groove::rock,         48000.0, 30.0, Drum::snare,
          { Drum::snare, Drum::rackTom, Drum::floorTom }, false, 21, KitName::pacific },
        { "pacific-kick-double", "Kick In", Drum::kick,   Groove::doubleKick,   48000.0, 25.0, Drum::snare, { Drum::snare },
          false, 22, KitName::pacific },
        { "pacific-snare-ghosts", "Snare Top", Drum::snare, Groove::snareGhosts, 48000.0, 30.0, Drum::hiHat, { Drum::hiHat },
          false, 23, KitName::pacific },
        { "pacific-snare-flams", "Snare Top", Drum::snare, Groove::snareFlams,  44100.0, 30.0, Drum::hiHat,
          { Drum::hiHat, Drum::kick }, false, 24, KitName::pacific },
        { "pacific-floor-tom", "Floor Tom", Drum::floorTom, Groove::floorTom,   48000.0, 30.0, Drum::kick,
          { Drum::crash, Drum::ride, Drum::kick }, true, 25, KitName::pacific },
        { "millo-kick-double", "Kick In",   Drum::kick,   Groove::doubleKick,   48000.0, 25.0, Drum::snare, { Drum::snare },
          false, 41, KitName::millo },
        { "millo-kick-groove", "Kick In",   Drum::kick,   Groove::rock,         44100.0, 30.0, Drum::snare,
          { Drum::snare, Drum::rackTom, Drum::floorTom }, false, 42, KitName::millo },
        { "millo-snare-ghosts", "Snare Top", Drum::snare, Groove::snareGhosts,  48000.0, 30.0, Drum::hiHat, { Drum::hiHat },
          false, 43, KitName::millo },
        { "millo-snare-flams", "Snare Top", Drum::snare,  Groove::snareFlams,   96000.0, 30.0, Drum::hiHat,
          { Drum::hiHat, Drum::kick }, false, 44, KitName::millo },
        { "millo-floor-tom", "Floor Tom",   Drum::floorTom, Groove::floorTom,   48000.0, 30.0, Drum::kick,
          { Drum::crash, Drum::ride, Drum::kick }, true, 45, KitName::millo },
    };
    return cases;
}

// Index 0 is the header row. Any line that does not split into exactly four fields, such as an
// empty one, is skipped.
std::vector<TruthStroke> CaseFiles::readTruth() const
{
    juce::StringArray lines;
    truth().readLines (lines);
    std::vector<TruthStroke> strokes;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
        if (fields.size() == 4)
            strokes.push_back ({ fields[0].getLargeIntValue(), fields[1].getIntValue(), kindFromName (fields[2]),
                                 fields[3].getIntValue() });
    }
    return strokes;
}

EvaluationSet::EvaluationSet (const juce::File& folderToUse, const juce::File& drumkitsFolderToUse)
    : folder (folderToUse), drumkitsFolder (drumkitsFolderToUse)
{
}

// Holds the set version and the kit folder, so changing either one makes isCurrent() false and
// forces a rebuild.
juce::String EvaluationSet::stamp() const
{
    return "tamberlo accuracy set " + juce::String (setVersion) + "\nkits " + drumkitsFolder.getFullPathName() + "\n";
}

bool EvaluationSet::isCurrent() const
{
    // An exact string compare; the "incomplete" marker that build writes first never matches.
    return folder.getChildFile ("stamp.txt").loadFileAsString() == stamp();
}

void EvaluationSet::build (int threads)
{
    // Only a folder that holds a set, or nothing, is cleared: a mistyped --set-dir must not cost anyone files.
    const bool holdsASet = folder.getChildFile ("stamp.txt").existsAsFile();
    // A folder that exists, has no stamp and is not empty is refused; a missing or empty folder is
    // accepted.
    if (folder.isDirectory() && ! holdsASet && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
        throw std::runtime_error ((folder.getFullPathName() + ": not an evaluation set; give a new or empty folder").toStdString());
    folder.deleteRecursively();
    // Marked as a set from the start, so a build cut short is replaced by the next one.
    if (! folder.createDirectory() || ! folder.getChildFile ("stamp.txt").replaceWithText ("incomplete\n", false, false, "\n"))
        throw std::runtime_error ((folder.getFullPathName() + ": cannot be created").toStdString());

    const auto& cases = evaluationCases();
    // Each kit is read once per rate, before the cases share it.
    std::map<std::pair<KitName, double>, std::unique_ptr<DrumKit>> kits;
    for (const auto& evaluationCase : cases)
    {
        auto& kit = kits[{ evaluationCase.kit, evaluationCase.sampleRate }];
        // operator[] inserts a null entry on first sight, which is then filled; all loading is
        // done here, before the parallel jobs start.
        if (kit == nullptr)
            kit = std::make_unique<DrumKit> (drumkitsFolder, evaluationCase.kit, evaluationCase.sampleRate);
    }

    // One job per case plus one extra; the last index builds the multitrack take from the 48 kHz
    // Black Pearl kit.
    runInParallel ((int) cases.size() + 1, threads, [&] (int i)
    {
        if (i == (int) cases.size())
            buildKitTake (*kits[{ KitName::blackPearl, 48000.0 }], folder.getChildFile ("kit-rock"));
        else
            buildCase (cases[(size_t) i], *kits[{ cases[(size_t) i].kit, cases[(size_t) i].sampleRate }],
                       filesFor (cases[(size_t) i]));
    });

    // The real stamp replaces "incomplete" only after runInParallel returns, so a build that stops
    // early leaves a set that the next run rebuilds.
    if (! folder.getChildFile ("stamp.txt").replaceWithText (stamp(), false, false, "\n"))
        throw std::runtime_error ("the set's stamp cannot be written");
}

} // namespace tamberlo::accuracy
