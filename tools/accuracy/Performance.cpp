/*
 * Turns a Groove into a drummer's performance: a list of Strokes in seconds, sorted by time.
 * playGroove picks a tempo and step grid for the groove. A Player turns grid steps into times with
 * up to ±3 ms of random looseness and keeps velocities within 1 to 127. Each groove function walks
 * the steps and asks the Player for hits. Every random choice comes from the one Prng in a fixed
 * order, so the same seed replays the same performance. StrokeKind also maps to and from the names
 * used in text here.
 */
#include "Performance.h"

#include <algorithm>
#include <array>

namespace tamberlo::accuracy
{

namespace
{
    // The order must follow StrokeKind: kindName indexes this array by the enum's value, and
    // kindFromName turns the found index back into the enum.
    constexpr std::array<const char*, (size_t) StrokeKind::count> kindNames { "normal", "ghost", "flam-grace",
                                                                              "flam-main", "repeat" };

    /** Writes strokes on a grid of `stepsPerBeat`, with a drummer's few milliseconds of looseness. */
    class Player
    {
    public:
        Player (double bpmToUse, int stepsPerBeatToUse, Prng& randomToUse)
            : stepSeconds (60.0 / bpmToUse / stepsPerBeatToUse), stepsPerBeat (stepsPerBeatToUse), random (randomToUse) {}

        // Half a second of lead-in keeps strokes pulled early by looseness, or by a flam grace up
        // to 40 ms ahead, after the recording's first sample.
        double timeOf (int step) const { return 0.5 + step * stepSeconds; }

        // hit places a stroke on the grid with looseness plus an optional offset; add takes an
        // exact time with no looseness, for strokes tied to one already written.
        void hit (Drum drum, int step, int velocity, StrokeKind kind = StrokeKind::normal, double offsetMs = 0.0)
        {
            const double looseness = random.between (-3.0, 3.0) * 0.001;
            add (drum, timeOf (step) + looseness + offsetMs * 0.001, velocity, kind);
        }

        void add (Drum drum, double seconds, int velocity, StrokeKind kind = StrokeKind::normal)
        {
            strokes.push_back ({ drum, seconds, juce::jlimit (1, 127, velocity), kind });
        }

        // The second taken off leaves the lead-in and room for the last strokes to ring: 30 s at
        // 112 bpm in sixteenths gives 216 steps, the last at about 29.29 s.
        int stepsIn (double seconds) const { return (int) ((seconds - 1.0) / stepSeconds); }

        const double stepSeconds;
        const int stepsPerBeat;
        Prng& random;
        std::vector<Stroke> strokes;
    };

    // Hi-hat eighths with accented beats, snare on two and four: the bed most cases sit in.
    void backbeat (Player& p, int step)
    {
        // Steps are counted within a four-beat bar; at 4 steps per beat the hats fall on even
        // steps, accented on 0, 4, 8 and 12, and the snare on 4 and 12.
        const int inBar = step % (4 * p.stepsPerBeat);
        const int eighth = p.stepsPerBeat / 2;
        if (inBar % eighth == 0)
            p.hit (Drum::hiHat, step, inBar % p.stepsPerBeat == 0 ? p.random.between (85, 110) : p.random.between (55, 80));
        if (inBar == p.stepsPerBeat || inBar == 3 * p.stepsPerBeat)
            p.hit (Drum::snare, step, p.random.between (95, 125));
    }

    void kickDynamics (Player& p, int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            backbeat (p, step);
            // Kicks sit only on eighths: always on steps 0 and 8 of each bar, otherwise with a 45%
            // chance, at any velocity from 10 to 127 so the whole dynamic range is tested.
            if (step % 2 == 0 && (step % 8 == 0 || p.random.chance (0.45)))
                p.hit (Drum::kick, step, p.random.between (10, 127));
        }
    }

    void doubleKick (Player& p, int steps)
    {
        for (int beat = 0; beat * 4 < steps; ++beat)
        {
            const int first = beat * 4;
            for (int s = first; s < first + 4; ++s)
                backbeat (p, s);

            // One beat in four rests, so the runs start from silence as well as from each other's tails.
            const int figure = p.random.between (0, 3);
            // Figure 0 plays a single, 1 a double, 2 a run of four sixteenths and 3 rests; the
            // strokes of one figure share a level, each up to 15 below it, and all but the first
            // are marked repeat.
            const int strokes = figure == 0 ? 1 : figure == 1 ? 2 : figure == 2 ? 4 : 0;
            const int level = p.random.between (85, 120);
            for (int i = 0; i < strokes; ++i)
                p.hit (Drum::kick, first + i, level - p.random.between (0, 15),
                       i == 0 ? StrokeKind::normal : StrokeKind::repeat);
        }
    }

    void rock (Player& p, int steps)
    {
        const int bar = 16;
        for (int step = 0; step < steps; ++step)
        {
            const int inBar = step % bar;
            const int barIndex = step / bar;
            // Bars 3, 7, 11 and so on are fill bars; on their steps 12 to 15 the continue below
            // leaves out hats, snare and kick, so the fill plays alone.
            const bool fillBar = barIndex % 4 == 3;

            if (fillBar && inBar >= 12)
            {
                // The last beat of every fourth bar is a tom fill: rack tom, then floor tom.
                p.hit (inBar < 14 ? Drum::rackTom : Drum::floorTom, step, p.random.between (90, 120));
                continue;
            }
            // Bars 0, 4, 8 and so on open with a crash in place of the hi-hat; otherwise the hats
            // play eighths, accented on each beat.
            if (barIndex % 4 == 0 && inBar == 0)
                p.hit (Drum::crash, step, p.random.between (100, 120));
            else if (inBar % 2 == 0)
                p.hit (Drum::hiHat, step, inBar % 4 == 0 ? p.random.between (85, 110) : p.random.between (55, 80));
            if (inBar == 4 || inBar == 12)
                p.hit (Drum::snare, step, p.random.between (100, 127));

            // Kicks always land on beats one and three, with extra pushes at step 10 (60%), 6
            // (30%) and 15 (20%).
            const bool kick = inBar == 0 || inBar == 8 || (inBar == 10 && p.random.chance (0.6))
                              || (inBar == 6 && p.random.chance (0.3)) || (inBar == 15 && p.random.chance (0.2));
            if (kick)
                p.hit (Drum::kick, step, p.random.between (80, 120));
        }
    }

    void snareGhosts (Player& p, int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            const int inBar = step % 16;
            backbeat (p, step);
            if (inBar == 0 || inBar == 8 || (inBar == 10 && p.random.chance (0.5)))
                p.hit (Drum::kick, step, p.random.between (85, 115));
            // Excluding the three steps around each backbeat leaves only steps 1, 7, 9 and 15 for
            // ghost notes, each with a 60% chance, at velocities 12 to 40.
            const bool nearBackbeat = inBar == 3 || inBar == 4 || inBar == 5 || inBar == 11 || inBar == 12 || inBar == 13;
            if (! nearBackbeat && inBar % 2 == 1 && p.random.chance (0.6))
                p.hit (Drum::snare, step, p.random.between (12, 40), StrokeKind::ghost);
        }
    }

    void snareFlams (Player& p, int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            // At 2 steps per beat an eight-step bar holds eighths: hats on every step, kick on 0
            // and 4, snare on 2 and 6 and sometimes on 7.
            const int inBar = step % 8; // eighths at 90 bpm
            p.hit (Drum::hiHat, step, p.random.between (55, 95));
            if (inBar == 0 || inBar == 4)
                p.hit (Drum::kick, step, p.random.between (85, 115));
            if (inBar == 2 || inBar == 6 || (inBar == 7 && p.random.chance (0.4)))
            {
                const int main = p.random.between (85, 127);
                if (p.random.chance (0.5))
                {
                    // The grace note is the same hand's lower stick: softer, 15 to 40 ms ahead.
                    const double graceMs = -p.random.between (15.0, 40.0);
                    p.hit (Drum::snare, step, p.random.between (25, 60), StrokeKind::flamGrace, graceMs);
                    // graceMs is negative, so subtracting it puts the main stroke back on the
                    // grace's own grid time including its looseness; add draws no new looseness,
                    // so the flam's gap stays exactly the 15 to 40 ms drawn.
                    p.add (Drum::snare, p.strokes.back().seconds - graceMs * 0.001, main, StrokeKind::flamMain);
                }
                else
                    p.hit (Drum::snare, step, main);
            }
        }
    }

    void floorTom (Player& p, int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            const int inBar = step % 8; // eighths at 100 bpm
            p.hit (Drum::ride, step, p.random.between (70, 110));
            if (inBar == 0 && p.random.chance (0.3))
                p.hit (Drum::crash, step, p.random.between (95, 125));
            if (inBar == 0 || inBar == 4 || (inBar == 5 && p.random.chance (0.3)))
                p.hit (Drum::kick, step, p.random.between (85, 120));

            // The floor tom always plays steps 2 and 6, and steps 3 and 7 with a 35% chance, at a
            // wide velocity range of 40 to 127.
            if (inBar == 2 || inBar == 6 || ((inBar == 3 || inBar == 7) && p.random.chance (0.35)))
            {
                p.hit (Drum::floorTom, step, p.random.between (40, 127));
                // A kick or crash landing a few milliseconds before the tom: its transient reaches the tom mic
                // first, 1 to 10 ms before the tom's own start once the bleed path's delay is added.
                if (p.random.chance (0.4))
                    p.add (p.random.chance (0.5) ? Drum::kick : Drum::crash,
                           p.strokes.back().seconds - p.random.between (4.0, 12.0) * 0.001, p.random.between (90, 120));
            }
        }
    }
}

const char* kindName (StrokeKind kind) { return kindNames[(size_t) kind]; }

StrokeKind kindFromName (const juce::String& name)
{
    for (size_t i = 0; i < kindNames.size(); ++i)
        if (name == kindNames[i])
            return (StrokeKind) i;
    return StrokeKind::normal;
}

std::vector<Stroke> playGroove (Groove groove, double seconds, Prng& random)
{
    struct Tempo { double bpm; int stepsPerBeat; };
    // Any groove without an entry here, kick dynamics among them, plays at 100 bpm in sixteenths.
    const Tempo tempo = groove == Groove::doubleKick  ? Tempo { 170.0, 4 }
                      : groove == Groove::rock        ? Tempo { 112.0, 4 }
                      : groove == Groove::snareGhosts ? Tempo { 95.0, 4 }
                      : groove == Groove::snareFlams  ? Tempo { 90.0, 2 }
                      : groove == Groove::floorTom    ? Tempo { 100.0, 2 }
                                                      : Tempo { 100.0, 4 };
    Player player (tempo.bpm, tempo.stepsPerBeat, random);
    const int steps = player.stepsIn (seconds);

    switch (groove)
    {
        case Groove::kickDynamics: kickDynamics (player, steps); break;
        case Groove::doubleKick:   doubleKick (player, steps); break;
        case Groove::rock:         rock (player, steps); break;
        case Groove::snareGhosts:  snareGhosts (player, steps); break;
        case Groove::snareFlams:   snareFlams (player, steps); break;
        case Groove::floorTom:     floorTom (player, steps); break;
    }

    auto strokes = std::move (player.strokes);
    // Strokes are written out of time order, such as a kick or crash added before a tom already
    // written, or looseness swapping hits on one step; the stable sort orders them by time and
    // keeps their written order where times are equal.
    std::stable_sort (strokes.begin(), strokes.end(), [] (const Stroke& a, const Stroke& b) { return a.seconds < b.seconds; });
    return strokes;
}

} // namespace tamberlo::accuracy
