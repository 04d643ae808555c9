#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tamberlo
{

/** An output file written under a temporary name in its own folder and renamed into place only
    when complete, so a failed run never leaves a half-written file behind. */
class PendingOutput
{
public:
    /** Opens the temporary file at once, so an unwritable path fails before any processing. */
    explicit PendingOutput (const juce::File& target);

    const juce::File& getTarget() const noexcept { return target; }
    juce::OutputStream& stream();

    /** Hands the stream to a writer that owns it (an audio writer); commit() then only renames. */
    std::unique_ptr<juce::OutputStream> takeStream();

    /** Flushes, checks and renames onto the target; throws ToolError on failure. */
    void commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> fileStream;
};

} // namespace tamberlo
