/*
 * Applies command-line choices to the processor: a factory program, a saved state file and single
 * parameter values. Each function first checks its input and throws ToolError through fail, with a
 * message listing what would have been accepted. Only after that check does it change the
 * processor. Parameters are looked up in paramTable by key. A value is checked against its entry's
 * range in the parameter's own units before being converted to the normalised 0 to 1 value.
 */
#include "ProcessorSetup.h"
#include "AudioFiles.h"
#include "ToolError.h"

#include <cstdlib>

namespace tamberlo
{

namespace
{
    [[noreturn]] void fail (const juce::String& message)
    {
        throw ToolError (message.toStdString());
    }

    // A saved state is a few kilobytes; anything far larger is not one, and is not read into memory.
    constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;

    // Accepts only text that strtod consumes entirely after trimming and that is finite: "-24" and
    // "1e3" pass, while "12dB", "inf" and empty text fail.
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto utf8 = text.trim().toStdString();
        if (utf8.empty())
            return false;
        char* end = nullptr;
        value = std::strtod (utf8.c_str(), &end);
        return end == utf8.c_str() + utf8.size() && std::isfinite (value);
    }

    juce::String describeRange (const ParamSpec& entry)
    {
        const auto& values = entry.values;
        switch (values.kind)
        {
            case ParamValues::Kind::choice:
            {
                // A choice's range ends at its last index, so an end of 2 means three choices,
                // listed as 0, 1 and 2 with their names.
                const int count = (int) values.range.end + 1;
                juce::StringArray names;
                for (int i = 0; i < count; ++i)
                    names.add (juce::String (i) + " " + values.choiceNames[i]);
                return "a choice from 0 to " + juce::String (count - 1) + " (" + names.joinIntoString (", ") + ")";
            }
            case ParamValues::Kind::toggle:
                return "0 (off) or 1 (on)";
            case ParamValues::Kind::whole:
            case ParamValues::Kind::real:
                break;
        }
        // Whole and real ranges share this text, followed by the parameter's unit label when it
        // has one.
        auto text = juce::String (values.kind == ParamValues::Kind::whole ? "a whole number from " : "a number from ")
                    + juce::String (values.range.start) + " to " + juce::String (values.range.end);
        if (juce::String (values.label).isNotEmpty())
            text << " " << values.label;
        return text;
    }

    const ParamSpec* findSpec (const juce::String& key)
    {
        for (const auto& entry : paramTable)
            if (key == entry.key)
                return &entry;
        return nullptr;
    }
}

void selectProgram (TamberloProcessor& processor, const juce::String& indexOrName)
{
    const int count = processor.getNumPrograms();
    const auto trimmed = indexOrName.trim();

    int index = -1;
    // Up to three digits are read as an index, so "012" selects 12. Any other text is compared
    // with each program name ignoring case, and the last matching name wins.
    if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty() && trimmed.length() < 4)
        index = trimmed.getIntValue();
    else
        for (int i = 0; i < count; ++i)
            if (processor.getProgramName (i).equalsIgnoreCase (trimmed))
                index = i;

    // An index out of range and an unknown name both end here, with every program listed.
    if (index < 0 || index >= count)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add (juce::String (i) + " \"" + processor.getProgramName (i) + "\"");
        fail ("--program: no factory program '" + indexOrName + "'; the programs are " + names.joinIntoString (", "));
    }
    processor.setCurrentProgram (index);
}

void loadState (TamberloProcessor& processor, const juce::File& file)
{
    const auto name = describeFile (file);
    if (file.isDirectory())
        fail (name + ": is a folder, not a saved state");
    if (! file.existsAsFile())
        fail (name + ": no such file");
    if (file.getSize() > largestStateFile)
        fail (name + ": not a valid Tamberlo state (far too large)");

    juce::MemoryBlock data;
    juce::FileInputStream stream (file);
    // The whole file must be read: fewer bytes than its size count as unreadable.
    if (! stream.openedOk() || stream.readIntoMemoryBlock (data) != (size_t) file.getSize())
        fail (name + ": cannot be read");

    // The plug-in ignores a bad blob silently, as a host expects; a user handing us a file deserves to know.
    const auto xml = TamberloProcessor::readStateXml (data.getData(), (int) data.getSize());
    // Besides parsing, the root tag must match the parameter tree's type, so XML from anything
    // else is refused before the processor sees it.
    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType().toString()))
        fail (name + ": not a valid Tamberlo state");

    processor.setStateInformation (data.getData(), (int) data.getSize());
}

void applySetting (TamberloProcessor& processor, const RenderOptions::Setting& setting)
{
    const auto* entry = findSpec (setting.id);
    if (entry == nullptr)
    {
        juce::StringArray ids;
        for (const auto& known : paramTable)
            ids.add (known.key);
        fail ("--set: unknown parameter '" + setting.id + "'; the parameter IDs are " + ids.joinIntoString (", "));
    }

    double value = 0.0;
    const auto& range = entry->values.range;
    // Bounds are inclusive and in the parameter's own units, and they are checked before
    // conversion.
    if (! parseNumber (setting.value, value) || value < range.start || value > range.end)
        fail ("--set " + setting.id + "=" + setting.value + ": " + setting.id + " takes " + describeRange (*entry));

    auto& parameter = *processor.parameters.getParameter (entry->key);
    // Goes through setValueNotifyingHost, the path an editor uses, with the normalised value that
    // convertTo0to1 gives for the number.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) value));
}

} // namespace tamberlo
