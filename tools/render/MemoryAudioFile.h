#pragma once

#include "AudioFiles.h"

namespace tamberlo
{

/** Audio the tool made itself (a sidechain mix, learn material) as an AudioFile a pass can play. The
    buffer must outlive the result; `shownAs` names it in messages. */
AudioFile memoryAudioFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& shownAs);

} // namespace tamberlo
