#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

class EditorLink;

/** Linear peak to dB for the displays, floored at -100 dB (silence included). */
float gainToDb (float gain) noexcept;

/** Velocity colour ramp shared by every display: teal at 0, yellow at 64, red at 127. */
juce::Colour velocityColour (int velocity) noexcept;

/** An alpha fraction as a byte: 0 when not positive, 255 from 1 up, rounded in between. */
juce::uint8 alphaByte (float alpha) noexcept;

/** The published sample rate, or the processor's initial 48 kHz while none usable was published,
    so the displays never divide by zero. */
double displaySampleRate (const EditorLink& link) noexcept;

/** The published frame length in samples, or the initial 64 while none usable was published. */
int displaySamplesPerFrame (const EditorLink& link) noexcept;

} // namespace tamberlo
