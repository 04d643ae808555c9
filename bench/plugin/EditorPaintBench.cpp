#include "tests/editor/ControlGallery.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamberlo;

void initialiseJuceGui()
{
    static const auto initialiser = []
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        return std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }();
}

/** Paints into one reused image per iteration, as a component's repaint does. */
template <typename Paint>
void paintRepeatedly (benchmark::State& state, int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        paint (g, image.getBounds());
    }
    benchmark::DoNotOptimize (image.getPixelAt (0, 0));
}

// The whole control gallery painted once: every knob, pill, section, the combo box, slider and tooltip.
void paintControlGallery (benchmark::State& state)
{
    initialiseJuceGui();
    TamberloProcessor processor;
    test::ControlGallery gallery (processor);
    gallery.setSize (test::ControlGallery::width, test::ControlGallery::height);
    paintRepeatedly (state, gallery.getWidth(), gallery.getHeight(),
                     [&] (juce::Graphics& g, juce::Rectangle<int>) { gallery.paintEntireComponent (g, true); });
}
BENCHMARK (paintControlGallery)->Unit (benchmark::kMillisecond);

// The window background with its header band at the editor's canvas size.
void paintHeaderBackground (benchmark::State& state)
{
    initialiseJuceGui();
    paintRepeatedly (state, 1280, 640, [] (juce::Graphics& g, juce::Rectangle<int> area) { drawHeaderBackground (g, area); });
}
BENCHMARK (paintHeaderBackground)->Unit (benchmark::kMillisecond);

// One display's frame: the glass under the contents and the overlay above, as the waveform repaints every 16 ms.
void paintDisplayGlass (benchmark::State& state)
{
    initialiseJuceGui();
    paintRepeatedly (state, 600, 300, [] (juce::Graphics& g, juce::Rectangle<int> area)
    {
        drawScreen (g, area.toFloat(), 6.0f);
        drawGlassOverlay (g, area.toFloat(), 6.0f);
    });
}
BENCHMARK (paintDisplayGlass)->Unit (benchmark::kMillisecond);

// A single 80 x 100 knob, the most detailed control.
void paintKnob (benchmark::State& state)
{
    initialiseJuceGui();
    TamberloProcessor processor;
    TamberloLookAndFeel lookAndFeel;
    Knob knob (processor.parameters, ParamId::threshold, "Threshold", Palette::orange, false);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSize (80, 100);
    paintRepeatedly (state, 80, 100, [&] (juce::Graphics& g, juce::Rectangle<int>) { knob.paintEntireComponent (g, true); });
    knob.setLookAndFeel (nullptr);
}
BENCHMARK (paintKnob)->Unit (benchmark::kMillisecond);

} // namespace
