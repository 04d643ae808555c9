/*
 * Loads the built VST3 bundle through JUCE's hosting and gives the host tests their shared
 * helpers. describeBundle scans the bundle once and caches the first description it finds;
 * loadBundle builds each new instance from that cached description, so only the first call pays
 * for the scan. The parameter helpers find parameters by name and set them through their text
 * conversion, while prepare and pumpMessages drive an instance the way a host does.
 * describeForHumans puts these together into a text report.
 */
#include "HostedPlugin.h"

namespace tamberlo::host
{

juce::String bundlePath()
{
    return juce::File (TAMBERLO_BUNDLE_PATH).getFullPathName();
}

juce::PluginDescription describeBundle()
{
    // Scanning instantiates the plug-in; a host does it once and keeps the description.
    static const auto description = []
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());
        if (found.isEmpty())
            throw std::runtime_error ("no plug-in found in " + bundlePath().toStdString());
        // Only the first type found is kept, copied out before the owning array deletes its
        // entries.
        return *found.getFirst();
    }();
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // On failure the format returns null and fills error, which becomes the exception text.
    auto instance = format.createInstanceFromDescription (describeBundle(), sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error ("could not load the bundle: " + error.toStdString());
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    // Returns the first parameter whose name, taken up to 256 characters, matches exactly, or null
    // when none does.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}

void setParameterValue (juce::AudioProcessor& plugin, const juce::String& name, float value)
{
    auto* parameter = findParameter (plugin, name);
    if (parameter == nullptr)
        throw std::runtime_error ("no parameter " + name.toStdString());
    // The value goes through its text form, so -17.5 for a decibel parameter becomes "-17.5" and
    // the parameter parses that into its own normalised value.
    parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (value)));
}

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    // Only direct subgroups are read, so parameters sitting at the tree's top level are left out.
    for (auto* group : plugin.getParameterTree().getSubgroups (false))
        own.addArray (group->getParameters (false));
    return own;
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    // Bus order matters: index 0 is the main input and index 1 the sidechain.
    layout.inputBuses = { main, sidechain };
    layout.outputBuses = { main };
    return layout;
}

void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlockSize)
{
    // The instance is released before the new rate and block size are set, and prepared only after
    // both are set.
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    plugin.prepareToPlay (sampleRate, maximumBlockSize);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::String describeForHumans()
{
    const auto description = describeBundle();
    auto plugin = loadBundle();
    juce::StringArray lines;

    lines.add ("Bundle:     " + bundlePath());
    lines.add ("Name:       " + description.name + " by " + description.manufacturerName + ", version " + description.version);
    lines.add ("Category:   " + description.category + (description.isInstrument ? " (instrument)" : " (effect)"));
    lines.add ("MIDI:       " + juce::String (plugin->acceptsMidi() ? "in" : "no in") + ", "
               + (plugin->producesMidi() ? "out" : "no out"));

    for (const bool isInput : { true, false })
        for (int i = 0; i < plugin->getBusCount (isInput); ++i)
        {
            auto* bus = plugin->getBus (isInput, i);
            lines.add (juce::String (isInput ? "Input bus:  " : "Output bus: ") + bus->getName() + " ("
                       + bus->getDefaultLayout().getDescription() + (bus->isEnabled() ? ", enabled)" : ", disabled)"));
        }

    lines.add ("Parameters: " + juce::String (plugin->getParameters().size()) + " (including the wrapper's own)");
    for (auto* group : plugin->getParameterTree().getSubgroups (false))
    {
        juce::StringArray names;
        for (auto* parameter : group->getParameters (false))
            names.add (parameter->getName (64) + " = " + parameter->getCurrentValueAsText());
        lines.add ("  " + group->getName() + ": " + names.joinIntoString (", "));
    }

    juce::StringArray programs;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        programs.add (plugin->getProgramName (i));
    lines.add ("Programs:   " + programs.joinIntoString (", "));

    // Latency is read after each prepare because it depends on the rate, and releaseResources
    // leaves the instance unprepared before the next rate.
    for (const double rate : { 48000.0, 96000.0 })
    {
        plugin->setRateAndBufferSizeDetails (rate, 512);
        plugin->prepareToPlay (rate, 512);
        lines.add ("Latency at " + juce::String (rate / 1000.0, 1) + " kHz: " + juce::String (plugin->getLatencySamples())
                   + " samples");
        plugin->releaseResources();
    }
    return lines.joinIntoString ("\n");
}

} // namespace tamberlo::host
