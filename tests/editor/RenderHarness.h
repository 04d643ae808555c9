#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Paints components and drawing code into images, writes them as PNG for a human to look at,
    and reads pixels back for the checks. */
namespace tamberlo::test
{

/** Paints a component and its children (the look-and-feel it inherits included) into an ARGB image. */
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

/** Runs drawing code on a width x height ARGB image cleared to background. */
juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background = juce::Colours::transparentBlack);

/** Writes the image as <name>.png into the test image folder of the build; returns the file. */
juce::File writePng (const juce::Image& image, const juce::String& name);

/** Writes the image like writePng, and expects it to match tests/editor/reference/<name>.png: the same size,
    and at most 0.1 % of the pixels with a channel more than 8 % off (text antialiasing may differ between
    machines, the picture may not). A changed look is accepted by copying the written file there. */
void expectMatchesReference (const juce::Image& image, const juce::String& name);

/** The unpremultiplied colour of one pixel. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** A hash of the pixels only (independent of the image's memory layout). */
juce::uint64 imageHash (const juce::Image& image);

/** Largest difference of any channel of any pixel; images of different sizes differ by 255. */
int maxChannelDifference (const juce::Image& a, const juce::Image& b);

/** A mouse event from the main mouse source at a position local to component. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1,
                               juce::ModifierKeys modifiers = {});

/** Presses and releases the mouse in the middle of component, as a user's click does. */
void click (juce::Component& component);

/** Each channel of a and b differs by at most tolerance. */
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance);

} // namespace tamberlo::test
