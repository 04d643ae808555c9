/*
 * Shared colours for the whole editor, named by hue or role; as inline variables, each is a single
 * object across every file that includes this header.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** The editor's colours. Accents code the signals; the greys build the dark instrument look. */
namespace Palette
{
    // Every value has full alpha, so each colour is opaque; displays add translucency at the point
    // of use, as withAlpha does.
    inline const juce::Colour yellow      { 0xFFF4E06D };
    inline const juce::Colour teal        { 0xFF2FE0CF };
    inline const juce::Colour text        { 0xFFECE6D8 };
    inline const juce::Colour red         { 0xFFFF4D6A };
    inline const juce::Colour violet      { 0xFFB08CFF };
    inline const juce::Colour textDim     { 0xFF8B8882 };
    inline const juce::Colour outline     { 0xFF3A3D41 };
    inline const juce::Colour panel       { 0xFF1B1C1E };
    inline const juce::Colour panelRaised { 0xFF27292C };
    inline const juce::Colour accent      { 0xFFFF6B5B };
    inline const juce::Colour well        { 0xFF07090A };
    inline const juce::Colour background  { 0xFF0B0B0C };
    inline const juce::Colour grid        { 0xFF18201F };
    inline const juce::Colour orange      { 0xFFFFA53D };
    inline const juce::Colour slate       { 0xFF5B6B82 };
} // namespace Palette

} // namespace tamberlo
