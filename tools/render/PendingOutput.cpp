/*
 * Writes an output through a hidden temporary file beside the target, then moves it onto the
 * target on commit. The constructor rejects a folder target or a missing parent folder and opens
 * the stream at once. Callers write through stream(), or take the stream with takeStream(), and
 * then call commit().
 */
#include "PendingOutput.h"
#include "AudioFiles.h"
#include "ToolError.h"

namespace tamberlo
{

namespace
{
    [[noreturn]] void cannotWrite (const juce::File& target, const juce::String& why)
    {
        throw ToolError ((describeFile (target) + ": cannot be written: " + why).toStdString());
    }
}

PendingOutput::PendingOutput (const juce::File& targetToUse)
    : target (targetToUse), temporary (targetToUse, juce::TemporaryFile::useHiddenFile)
{
    if (target.isDirectory())
        cannotWrite (target, "it is a folder");
    if (! target.getParentDirectory().isDirectory())
        cannotWrite (target, "its folder does not exist");

    fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    // Uses the stream's own error text when it has one, and otherwise reports permission denied.
    if (! fileStream->openedOk())
        cannotWrite (target, fileStream->getStatus().getErrorMessage().trim().isNotEmpty()
                                 ? fileStream->getStatus().getErrorMessage().trim()
                                 : juce::String ("permission denied"));
}

juce::OutputStream& PendingOutput::stream()
{
    jassert (fileStream != nullptr);
    return *fileStream;
}

std::unique_ptr<juce::OutputStream> PendingOutput::takeStream()
{
    return std::move (fileStream);
}

void PendingOutput::commit()
{
    if (fileStream != nullptr)
    {
        fileStream->flush();
        // The status is read before reset() closes the stream, since after that there is nothing
        // left to ask.
        const auto status = fileStream->getStatus();
        fileStream.reset();
        if (status.failed())
            cannotWrite (target, status.getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        cannotWrite (target, "the finished file could not be moved into place");
}

} // namespace tamberlo
