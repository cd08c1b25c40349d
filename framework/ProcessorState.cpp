#include "framework/AudioProcessorBrennik.h"
#include "framework/XmlParseGuard.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <sstream>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace juce
{

namespace
{
    constexpr uint32 wrappedXmlMagic = 0x21324356; // "VC2!"

    /** JUCE's getXmlFromBinary(), refusing texts its parser cannot handle safely. */
    std::unique_ptr<XmlElement> parseWrappedXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || ByteOrder::littleEndianInt (data) != wrappedXmlMagic)
            return {};

        const auto textLength = (int) ByteOrder::littleEndianInt (addBytesToPointer (data, 4));

        if (textLength <= 0)
            return {};

        const auto* textBytes = static_cast<const char*> (data) + 8;
        const int textSize = jmin (sizeInBytes - 8, textLength);

        // JUCE's parser trusts the lead byte of every UTF-8 sequence; a broken
        // one would make it read past the end of the text.
        if (! CharPointer_UTF8::isValidString (textBytes, textSize))
            return {};

        const auto text = String::fromUTF8 (textBytes, textSize);

        if (! isSafeForJuceXmlParser (text))
            return {};

        return parseXML (text);
    }

    /** The normalised value as "%.4f", always with a point. */
    String formatStateValue (float value)
    {
        char digits[64] = {};
        std::snprintf (digits, sizeof (digits), "%.4f", (double) value);
        std::replace (std::begin (digits), std::end (digits), ',', '.'); // a host's numeric locale
        return String (digits);
    }

    /** Clamped to 0..1; NaN gives 0. */
    float clampedStateValue (float value)
    {
        const auto clamped = std::min (1.0f, std::max (0.0f, value));
        return std::isnan (clamped) ? 0.0f : clamped;
    }

    /** The calendar time broken down in UTC, thread-safely; false when the
        clock cannot be read or broken down. */
    bool utcNow (std::tm& broken)
    {
        const std::time_t now = std::time (nullptr);

        if (now == (std::time_t) -1)
            return false;

       #if JUCE_WINDOWS
        return gmtime_s (&broken, &now) == 0;
       #else
        return gmtime_r (&now, &broken) != nullptr;
       #endif
    }

    /** The time of saving as "%FT%TZ", written out here: not every C runtime's
        strftime knows %F and %T. */
    String currentUtcTime()
    {
        std::tm broken {};

        if (! utcNow (broken))
            return "1970-01-01T00:00:00Z";

        char text[64] = {};
        std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02dZ",
                       broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday,
                       broken.tm_hour, broken.tm_min, broken.tm_sec);
        return String (text);
    }

   #if JUCE_WINDOWS
    /** The name of the user running the host; empty when it cannot be read. */
    String currentUserName()
    {
        WCHAR name[256] = {};
        // The size comes from the buffer, one unit short: the last unit stays
        // zero whatever the call writes, and a failed call leaves it all empty.
        DWORD size = DWORD (std::size (name) - 1);
        GetUserNameW (name, &size);
        return String (name);
    }
   #else
    /** The name of the user running the host: the password database entry of
        the effective user, else USER or LOGNAME; empty when none is known. */
    String currentUserName()
    {
        const long suggested = sysconf (_SC_GETPW_R_SIZE_MAX);
        std::vector<char> storage ((size_t) (suggested > 0 ? suggested : 16384));
        passwd entry {};
        passwd* found = nullptr;

        if (getpwuid_r (geteuid(), &entry, storage.data(), storage.size(), &found) == 0
            && found != nullptr && found->pw_name != nullptr && found->pw_name[0] != 0)
            return String::fromUTF8 (found->pw_name);

        for (const char* variable : { "USER", "LOGNAME" })
            if (const char* value = std::getenv (variable); value != nullptr && value[0] != 0)
                return String::fromUTF8 (value);

        return {};
    }
   #endif

    String sampleRateText (double rate)
    {
        // Truncated toward zero; a rate no int can hold is written as 0.
        return String (rate > -2147483648.0 && rate < 2147483648.0 ? (int) rate : 0);
    }
}

//==============================================================================
std::vector<std::string> AudioProcessorBrennik::splitPath (const std::string& path)
{
    std::vector<std::string> pieces;
    std::istringstream stream (path);
    std::string piece;

    while (std::getline (stream, piece, '/'))
        pieces.push_back (piece);

    return pieces;
}

std::string AudioProcessorBrennik::hostPathTail (const String& fullPath)
{
    const auto pieces = splitPath (fullPath.replace ("\\", "/").toStdString());
    const auto n = (int) pieces.size();
    const int start = std::max (1, std::min (n / 2, n - 1));
    std::string tail;

    for (int i = start; i < n; ++i)
    {
        if (i > start)
            tail += '/';

        tail += pieces[(size_t) i];
    }

    return tail;
}

void AudioProcessorBrennik::setSetting (String key, String value)
{
    settingsMap[key] = value;
}

//==============================================================================
void AudioProcessorBrennik::getStateInformation (MemoryBlock& destData)
{
    XmlElement settings ("settings");

    setSetting ("plugin", pluginNameForState);
    setSetting ("pluginversion", String (pluginVersionForState));
    setSetting ("date_modified", currentUtcTime());
    setSetting ("daw", String::fromUTF8 (hostPathTail (File::getSpecialLocation (File::hostApplicationPath)
                                                           .getFullPathName()).c_str()));
    setSetting ("samplerate", sampleRateText (getSampleRate()));
    setSetting ("username", currentUserName());

    for (auto* parameter : getParameters())
    {
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
        {
            settings.setAttribute (withId->paramID, formatStateValue (withId->getValue()));
            settingsMap.erase (withId->paramID);
        }
    }

    for (const auto& [key, value] : settingsMap)
        if (key.isNotEmpty()) // an empty name would make the element unreadable
            settings.setAttribute (key, value);

    copyXmlToBinary (settings, destData);
}

void AudioProcessorBrennik::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto settings = parseWrappedXml (data, sizeInBytes);
        settings != nullptr && settings->getTagName().equalsIgnoreCase ("settings"))
    {
        for (auto* parameter : getParameters())
        {
            if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
            {
                // The first attribute of exactly that name; the number it begins
                // with, 0 when it begins with none.
                const auto value = settings->hasAttribute (withId->paramID)
                                     ? (float) settings->getStringAttribute (withId->paramID).getDoubleValue()
                                     : withId->getValue();

                // Informs neither the host nor the listeners: needsUpdate below does.
                withId->setValue (clampedStateValue (value));
            }
        }

        settingsMap.clear();

        for (int i = 0; i < settings->getNumAttributes(); ++i)
        {
            const auto name = settings->getAttributeName (i);
            const auto value = settings->getAttributeValue (i);

            if (name.isNotEmpty() && value.isNotEmpty())
                setSetting (name, value);
        }
    }

    needsUpdate.store (true, std::memory_order_release);
}

} // namespace juce
