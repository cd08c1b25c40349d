// brennik-render: renders a WAV file through the VST3 plug-in with JUCE's
// hosting classes and prints peak and RMS in and out; optionally shows the
// plug-in's editor while audio plays and saves a screenshot of it.
#include "render/DemoSignal.h"
#include "render/EditorScreenshot.h"
#include "render/Levels.h"
#include "render/PluginHost.h"
#include "render/ScreenCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Printed alone for --help or -h, and after the error message when parsing fails.
const char* usage = R"(usage: brennik-render [options] [id=value ...]
  --plugin PATH      VST3 bundle (default: ~/.vst3/Brennik Morvek Compressor.vst3)
  --in FILE          input WAV file (mono or stereo)
  --generate FILE    write a drum-like demo signal to FILE and use it as input
  --seconds N        length of the generated demo (default 4)
  --rate HZ          sample rate of the generated demo (default 48000)
  --out FILE         output WAV file (24-bit stereo)
  --block N          block size (default 512)
  --list             print every parameter with its value text
  --screenshot FILE  open the editor, play the input for --show seconds, save a PNG
  --show N           seconds of playing before the screenshot (default 3)
id=value sets a parameter by its ID (thresh, ratio, ...) or name to a
normalised value from 0 to 1, e.g. thresh=0.5 ratio=0.7.
)";

// Holds the parsed command line; an empty juce::File in input, generate, output or screenshot
// means that option was not given.
struct Options
{
    juce::File plugin = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile (".vst3/Brennik Morvek Compressor.vst3");
    juce::File input, generate, output, screenshot;
    // parse rejects seconds outside (0, 600], rates outside 8000 to 384000 Hz and a negative show
    // time, even when --in is used and seconds and rate play no part.
    double seconds = 4.0, rate = 48000.0, show = 3.0;
    // Must lie from 16 to 8192 once parsing ends.
    int blockSize = 512;
    bool list = false;
    // Raw "key=value" strings, kept and later applied in command-line order, so a repeated key
    // ends with its last value.
    juce::StringArray assignments;
};

// Walks the arguments once and stores what it finds in options. Returns false with error set at
// the first bad argument, or when the finished options fail the checks at the end.
bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    // Relative paths resolve against the working directory.
    auto file = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // The next argument is fetched before the option is known, so every option except --list
        // consumes it as its value.
        const bool hasValue = i + 1 < args.size();
        const auto value = hasValue ? args[i + 1] : juce::String();

        // An "=" makes an assignment only outside options, so "--in=x.wav" is treated as an option
        // and rejected rather than taken as an assignment.
        if (arg.contains ("=") && ! arg.startsWith ("--"))
        {
            options.assignments.add (arg);
            continue;
        }
        if (arg == "--list")
        {
            options.list = true;
            continue;
        }
        // With nothing after it, an option reports a missing value and any other word is
        // unexpected; a stray word that has a following argument reaches the unknown-option branch
        // instead.
        if (! hasValue)
        {
            error = arg.startsWith ("--") ? arg + " needs a value" : "unexpected argument " + arg;
            return false;
        }

        if (arg == "--plugin") options.plugin = file (value);
        else if (arg == "--in") options.input = file (value);
        else if (arg == "--generate") options.generate = file (value);
        else if (arg == "--out") options.output = file (value);
        else if (arg == "--screenshot") options.screenshot = file (value);
        else if (arg == "--seconds") options.seconds = value.getDoubleValue();
        else if (arg == "--rate") options.rate = value.getDoubleValue();
        else if (arg == "--show") options.show = value.getDoubleValue();
        else if (arg == "--block") options.blockSize = value.getIntValue();
        else
        {
            error = "unknown option " + arg;
            return false;
        }
        // Skips the value just consumed.
        ++i;
    }

    // Both --generate and --in may be given; run then uses only --generate.
    if (options.input == juce::File() && options.generate == juce::File())
        error = "give --in or --generate";
    else if (options.seconds <= 0.0 || options.seconds > 600.0 || options.rate < 8000.0 || options.rate > 384000.0
             || options.blockSize < 16 || options.blockSize > 8192 || options.show < 0.0)
        error = "a length, rate or block size is out of range";
    return error.isEmpty();
}

// Fills buffer with at most the first two channels of a WAV file and reports its sample rate.
// Fails on files the WAV reader cannot open, on empty files and on lengths beyond an int, which
// AudioBuffer cannot hold.
bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    // The reader takes the released stream, and the true flag makes it delete the stream itself if
    // opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true)
                                                                       : nullptr);
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "cannot read WAV file " + file.getFullPathName();
        return false;
    }

    const int channels = juce::jmin (2, int (reader->numChannels));
    buffer.setSize (channels, int (reader->lengthInSamples));
    // Channel 0 comes from the file's left channel, and channel 1 from its right only when the
    // file has two or more channels; a mono file gives a one-channel buffer.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, channels > 1);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to
    // start fresh.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr)
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, unsigned (buffer.getNumChannels()), 24, {}, 0));
    // On this path stream still owns the stream and frees it on return.
    if (writer == nullptr)
    {
        error = "cannot write WAV file " + file.getFullPathName();
        return false;
    }
    stream.release(); // the writer owns it now
    // Reports whether every sample was written; the file is finished when writer is destroyed on
    // return.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Prints one line per parameter: name, bracketed ID, normalised value and value text; the ID is
// empty for a parameter that is not a hosted one.
void listParameters (juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        std::cout << "  " << parameter->getName (64) << " [" << (hosted != nullptr ? hosted->getParameterID() : "")
                  << "] = " << parameter->getValue() << " (" << parameter->getCurrentValueAsText() << ")\n";
    }
}

// Runs the job in order: get the input, load the plug-in, apply assignments, optionally list,
// render and print levels, then optionally write the output and take the screenshot. Returns 0 on
// success, 1 for a bad assignment and 2 for file, load or screenshot failures.
int run (const Options& options)
{
    juce::String error;
    juce::AudioBuffer<float> input;
    // Only the generated signal keeps this rate; readWav replaces it with the file's rate, so the
    // plug-in runs at the input's rate.
    double sampleRate = options.rate;

    if (options.generate != juce::File())
    {
        input = render::makeDemoSignal (sampleRate, options.seconds);
        if (! writeWav (options.generate, input, sampleRate, error))
            return (std::cerr << error << "\n", 2);
        std::cout << "demo signal: " << options.generate.getFullPathName() << "\n";
    }
    else if (! readWav (options.input, input, sampleRate, error))
    {
        return (std::cerr << error << "\n", 2);
    }

    auto plugin = render::loadVst3 (options.plugin, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return (std::cerr << "cannot load " << options.plugin.getFullPathName() << ": " << error << "\n", 2);
    std::cout << "plug-in: " << plugin->getName() << " (" << options.plugin.getFullPathName() << ")\n";

    // Applied before listing, so --list shows the values after the assignments.
    if (! render::applyAssignments (*plugin, options.assignments, error))
        return (std::cerr << error << "\n", 1);
    if (options.list)
        listParameters (*plugin);

    const auto output = render::renderThrough (*plugin, input, options.blockSize);
    std::cout << "latency: " << plugin->getLatencySamples() << " samples (removed from the output)\n";
    std::cout << "in:  " << render::Levels::of (input).describe() << "\n";
    std::cout << "out: " << render::Levels::of (output).describe() << "\n";

    if (options.output != juce::File())
    {
        if (! writeWav (options.output, output, sampleRate, error))
            return (std::cerr << error << "\n", 2);
        std::cout << "written: " << options.output.getFullPathName() << "\n";
    }

    if (options.screenshot != juce::File())
    {
        // The editor plays the original input again, not the rendered output.
        if (! render::saveEditorScreenshot (*plugin, input, options.blockSize, options.show, options.screenshot, error))
            return (std::cerr << error << "\n", 2);
        std::cout << "screenshot: " << options.screenshot.getFullPathName() << "\n";
    }

    plugin->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    Options options;
    juce::String error;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Checked before parsing, so help wins wherever it appears, even beside invalid arguments.
    if (args.contains ("--help") || args.contains ("-h"))
        return (std::cout << usage, 0);
    if (! parse (args, options, error))
        return (std::cerr << error << "\n" << usage, 1);
    // Runs before JUCE's GUI initialiser, so the window-manager atoms already exist when JUCE
    // connects to the display.
    if (options.screenshot != juce::File() && ! render::prepareDisplayWithoutWindowManager())
        return (std::cerr << "--screenshot needs an X display (try xvfb-run -a)\n", 2);

    // Keeps JUCE's GUI support and message manager alive while run loads the plug-in and may open
    // its editor.
    juce::ScopedJuceInitialiser_GUI juce;

    return run (options);
}
