#pragma once

#include "engine/EngineSettings.h"

#include <juce_core/juce_core.h>

namespace tamberlo
{

/** A drum kit mode knows by name: the General MIDI note it plays, the factory program it starts from and
    the detection mode that served it best on a recorded kit (Precise found the kick's fast doubles and the
    toms' strokes that Classic missed; Classic kept the snare free of hi-hat bleed). Stems of the same
    instrument (a kick's inside and outside mics) hear the same hits, so they are never each other's bleed. */
struct KitDrum
{
    const char* name;
    int note;
    const char* program;
    DetectMode detectMode;
    const char* instrument;
};

inline constexpr KitDrum kitDrums[] {
    { "kick",         36, "Kick In",        DetectMode::precise, "kick" },
    { "kick-sub",     35, "Kick Out / Sub", DetectMode::precise, "kick" },
    { "snare",        38, "Snare Top",      DetectMode::classic, "snare" },
    { "snare-bottom", 40, "Snare Bottom",   DetectMode::classic, "snare" },
    { "tom1",         48, "Rack Tom",       DetectMode::precise, "tom1" },
    { "tom2",         45, "Rack Tom",       DetectMode::precise, "tom2" },
    { "tom3",         43, "Rack Tom",       DetectMode::precise, "tom3" },
    { "floor",        41, "Floor Tom",      DetectMode::precise, "floor" },
};

/** The drum of that name, or null. */
const KitDrum* findKitDrum (const juce::String& name);

/** "kick, kick-sub, snare, ..." for error messages and --help. */
juce::String kitDrumNames();

} // namespace tamberlo
