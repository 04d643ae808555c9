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

// The whole control gallery painted once: every knob, pill, section, the combo box, slider and tooltip.
void paintControlGallery (benchmark::State& state)
{
    initialiseJuceGui();
    TamberloProcessor processor;
    test::ControlGallery gallery (processor);
    gallery.setSize (test::ControlGallery::width, test::ControlGallery::height);
    juce::Image image (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        gallery.paintEntireComponent (g, true);
    }
    benchmark::DoNotOptimize (image.getPixelAt (0, 0));
}
BENCHMARK (paintControlGallery)->Unit (benchmark::kMillisecond);

// The window background with its header band at the editor's canvas size.
void paintHeaderBackground (benchmark::State& state)
{
    initialiseJuceGui();
    juce::Image image (juce::Image::ARGB, 1280, 640, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        drawHeaderBackground (g, image.getBounds());
    }
    benchmark::DoNotOptimize (image.getPixelAt (0, 0));
}
BENCHMARK (paintHeaderBackground)->Unit (benchmark::kMillisecond);

// One display's frame: the glass under the contents and the overlay above, as the waveform repaints every 16 ms.
void paintDisplayGlass (benchmark::State& state)
{
    initialiseJuceGui();
    juce::Image image (juce::Image::ARGB, 600, 300, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        drawScreen (g, image.getBounds().toFloat(), 6.0f);
        drawGlassOverlay (g, image.getBounds().toFloat(), 6.0f);
    }
    benchmark::DoNotOptimize (image.getPixelAt (0, 0));
}
BENCHMARK (paintDisplayGlass)->Unit (benchmark::kMillisecond);

// A single 80 x 100 knob, the most detailed control.
void paintKnob (benchmark::State& state)
{
    initialiseJuceGui();
    TamberloProcessor processor;
    TamberloLookAndFeel lookAndFeel;
    Knob knob (processor.parameters, "threshold", "Threshold", Palette::orange, false);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSize (80, 100);
    juce::Image image (juce::Image::ARGB, 80, 100, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, true);
    }
    knob.setLookAndFeel (nullptr);
    benchmark::DoNotOptimize (image.getPixelAt (0, 0));
}
BENCHMARK (paintKnob)->Unit (benchmark::kMillisecond);

} // namespace
