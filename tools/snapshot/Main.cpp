/*
 * Command-line entry for tamberlo-snapshot: it parses the options, then either writes demo
 * material or builds a SnapshotSession, feeds it the learn files and the input, and saves a PNG of
 * the editor. With --window, a WindowRun puts the editor on the desktop, and the JUCE message loop
 * runs until its timer stops the loop, taking the snapshot half-way through. Otherwise
 * session.render draws the editor offscreen at the requested width. Failures print one prefixed
 * line to stderr and exit with status 1.
 */
#include "DemoMaterial.h"
#include "SnapshotOptions.h"
#include "SnapshotSession.h"

#include <iostream>

namespace tamberlo
{
namespace
{
    // Returns the exit status, so callers can write return fail (...).
    int fail (const juce::String& message)
    {
        std::cerr << "tamberlo-snapshot: " << message << "\n";
        return 1;
    }

    juce::String writePng (const juce::Image& image, const juce::File& file)
    {
        // Deleted first because FileOutputStream would otherwise write after the old contents.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return "cannot write " + file.getFullPathName();
        return {};
    }

    /** Shows the editor in a real top-level window at the screen's top-left corner, writes the snapshot once
        the displays have settled (half-way), and closes after the given time. */
    class WindowRun : private juce::Timer
    {
    public:
        WindowRun (SnapshotSession& sessionToUse, const SnapshotOptions& optionsToUse)
            : session (sessionToUse), options (optionsToUse)
        {
            auto& editor = *session.editor;
            // The height is half the width by integer division: 1280 gives 640.
            editor.setSize (options.width, options.width / 2);
            editor.setTopLeftPosition (0, 0);
            editor.addToDesktop (0);
            editor.setVisible (true);
            started = juce::Time::getMillisecondCounterHiRes();
            // Polled every 50 ms, so the snapshot and the close each happen up to one tick after
            // their due times.
            startTimer (50);
        }

        // Read by run once the message loop has ended; empty means the PNG was written.
        juce::String error;

    private:
        void timerCallback() override
        {
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            // The written flag limits this to one snapshot. With --window 4, it is taken on the
            // first tick at or after 2 s.
            if (! written && elapsed >= options.windowSeconds / 2)
            {
                written = true;
                auto& editor = *session.editor;
                // Converting to RGB drops the alpha channel before the PNG is encoded.
                error = writePng (editor.createComponentSnapshot (editor.getLocalBounds()).convertedToFormat (juce::Image::RGB),
                                  options.output);
                std::cout << "snapshot written while the window shows: " << options.output.getFullPathName() << std::endl;
            }
            if (elapsed >= options.windowSeconds)
            {
                stopTimer();
                session.editor->removeFromDesktop();
                // Stopping the dispatch loop lets runDispatchLoop in run return.
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }

        SnapshotSession& session;
        const SnapshotOptions& options;
        double started = 0.0;
        bool written = false;
    };

    int run (const juce::StringArray& args)
    {
        SnapshotOptions options;
        // A parse error is followed by the usage text.
        if (const auto error = SnapshotOptions::parse (args, options); error.isNotEmpty())
            return fail (error + "\n\n" + SnapshotOptions::usage());
        if (options.help)
        {
            std::cout << SnapshotOptions::usage();
            return 0;
        }
        // --write-demo takes precedence over everything else; nothing is played or rendered.
        if (options.demoFolder != juce::File())
        {
            if (const auto error = DemoMaterial::writeTo (options.demoFolder); error.isNotEmpty())
                return fail (error);
            std::cout << "demo material written to " << options.demoFolder.getFullPathName() << "\n";
            return 0;
        }

        // Every file is read before anything is played, and all must share one sample rate.
        std::vector<juce::AudioBuffer<float>> learnAudio (options.learnFiles.size());
        juce::AudioBuffer<float> inputAudio;
        double sampleRate = 0.0;
        // The first file read fixes the rate, and later ones are compared after rounding to whole
        // hertz, so 44100.0 and 44100.4 match. Learn files are read first, so the input is checked
        // against them.
        const auto read = [&] (const juce::File& file, juce::AudioBuffer<float>& audio) -> juce::String
        {
            double rate = 0.0;
            if (auto error = readAudioFile (file, audio, rate); error.isNotEmpty())
                return error;
            if (sampleRate > 0.0 && juce::roundToInt (rate) != juce::roundToInt (sampleRate))
                return file.getFullPathName() + ": sample rate " + juce::String (rate) + " Hz differs from "
                     + juce::String (sampleRate) + " Hz of the other files";
            sampleRate = rate;
            return {};
        };
        for (size_t i = 0; i < options.learnFiles.size(); ++i)
            if (const auto error = read (options.learnFiles[i].file, learnAudio[i]); error.isNotEmpty())
                return fail (error);
        if (options.input != juce::File())
            if (const auto error = read (options.input, inputAudio); error.isNotEmpty())
                return fail (error);

        // With no file read at all, the session runs at 48000 Hz.
        SnapshotSession session (sampleRate > 0.0 ? sampleRate : 48000.0);
        // State is loaded before learning, so the learn passes act on the restored state.
        if (options.state != juce::File())
            if (const auto error = session.loadState (options.state); error.isNotEmpty())
                return fail (error);

        // Learn files are played in command-line order, as a user would press the learn buttons.
        for (size_t i = 0; i < options.learnFiles.size(); ++i)
            session.learn (learnAudio[i], options.learnFiles[i].asTarget);
        if (inputAudio.getNumSamples() > 0)
            session.play (inputAudio);

        if (options.windowSeconds > 0.0)
        {
            WindowRun window (session, options);
            // Blocks until the WindowRun's timer stops the loop; the window object lives until
            // this function returns.
            juce::MessageManager::getInstance()->runDispatchLoop();
            return window.error.isEmpty() ? 0 : fail (window.error);
        }

        if (const auto error = writePng (session.render (options.width), options.output); error.isNotEmpty())
            return fail (error);
        std::cout << "wrote " << options.output.getFullPathName() << "\n";
        return 0;
    }
} // namespace
} // namespace tamberlo

int main (int argc, char* argv[])
{
    // Without an application instance JUCE installs a tolerant X error handler instead of exiting.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Kept alive for the whole run, so that JUCE's GUI is available to both the window and the
    // offscreen render.
    juce::ScopedJuceInitialiser_GUI gui;

    juce::StringArray args;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return tamberlo::run (args);
}
