/*
 * Captures a running plug-in editor as a PNG. saveEditorScreenshot opens the editor in a window
 * and starts a Player thread that loops the signal through processBlock at real-time pace. It then
 * runs the message loop for the requested time so the editor can repaint, and reads the editor's
 * screen rectangle through captureScreenArea. Next it stops the thread and releases the editor,
 * and only then converts the pixels with toImage and writes the file. The Player holds the
 * caller's plug-in and buffer by reference, so both must outlive the call.
 */
#include "render/EditorScreenshot.h"
#include "render/ScreenCapture.h"

namespace render
{
namespace
{
    /** Feeds the signal through the plug-in block by block at the real-time pace. */
    class Player : public juce::Thread
    {
    public:
        Player (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& s, int blockSizeToUse)
            : juce::Thread ("Brennik render player"), plugin (p), signal (s), blockSize (blockSizeToUse),
              block (2, blockSizeToUse)
        {
        }

        void run() override
        {
            juce::MidiBuffer midi;
            // The length of one block in milliseconds; for example, 512 samples at 48 kHz is about
            // 10.7 ms.
            const auto blockMs = 1000.0 * blockSize / plugin.getSampleRate();
            auto next = juce::Time::getMillisecondCounterHiRes();
            int position = 0;

            while (! threadShouldExit())
            {
                // jmin lets a mono signal feed both channels, and the modulo wraps the read
                // position so the signal loops without end.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (ch, i, signal.getSample (juce::jmin (ch, signal.getNumChannels() - 1),
                                                                  (position + i) % signal.getNumSamples()));
                position = (position + blockSize) % signal.getNumSamples();
                plugin.processBlock (block, midi);

                // The deadline advances by whole blocks from the start time, so rounding in sleep
                // does not accumulate as drift. When processing falls behind, wait is not positive
                // and the next block runs at once.
                next += blockMs;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0)
                    juce::Thread::sleep (juce::roundToInt (wait));
            }
        }

    private:
        juce::AudioPluginInstance& plugin;
        const juce::AudioBuffer<float>& signal;
        const int blockSize;
        juce::AudioBuffer<float> block;
    };

    juce::Image toImage (const std::vector<std::uint32_t>& pixels, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour (pixels[std::size_t (y) * std::size_t (width) + std::size_t (x)]));
        return image;
    }
} // namespace

bool saveEditorScreenshot (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, int blockSize,
                           double seconds, const juce::File& png, juce::String& error)
{
    // The unique_ptr owns the editor; the window below only borrows it through setContentNonOwned.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in opened no editor";
        return false;
    }

    juce::DocumentWindow window (plugin.getName(), juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);

    Player player (plugin, signal, blockSize);
    player.startThread();
    // Running the dispatch loop here lets the editor paint and its meters follow the player's
    // audio before the screen is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));

    const auto area = editor->getScreenBounds();
    std::vector<std::uint32_t> pixels;
    const bool captured = captureScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels);

    // The player stops first, waiting up to 2 s. The window then drops its non-owning pointer
    // before the editor is destroyed.
    player.stopThread (2000);
    window.clearContentComponent();
    editor.reset();

    if (! captured)
    {
        error = "cannot read the screen (is DISPLAY set?)";
        return false;
    }

    png.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream appends to an existing file, so any old PNG is removed first.
    png.deleteFile();
    juce::FileOutputStream stream (png);
    juce::PNGImageFormat format;
    if (! stream.openedOk() || ! format.writeImageToStream (toImage (pixels, area.getWidth(), area.getHeight()), stream))
    {
        error = "cannot write " + png.getFullPathName();
        return false;
    }

    return true;
}
} // namespace render
