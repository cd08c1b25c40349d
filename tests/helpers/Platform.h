#pragma once
// The few C library and system calls the tests need that glibc and the
// Windows C runtime name differently.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace testhelpers
{

/** Sets an environment variable, or removes it when value is null. */
inline void setEnvironment (const char* name, const char* value)
{
   #if defined(_WIN32)
    _putenv_s (name, value != nullptr ? value : ""); // an empty value removes it
   #else
    if (value != nullptr)
        ::setenv (name, value, 1);
    else
        ::unsetenv (name);
   #endif
}

/** Makes the C library read TZ again. */
inline void reloadTimeZone()
{
   #if defined(_WIN32)
    _tzset();
   #else
    tzset();
   #endif
}

/** The calendar time of a broken-down UTC time. */
inline std::time_t utcCalendarTime (std::tm broken)
{
   #if defined(_WIN32)
    return _mkgmtime (&broken);
   #else
    return timegm (&broken);
   #endif
}

/** A locale whose decimal separator is a comma, in the C library's naming. */
inline constexpr const char* commaLocaleName =
   #if defined(_WIN32)
    "German_Germany.1252";
   #else
    "de_DE.UTF-8";
   #endif

/** The name of the user running this process, as the system reports it. */
inline std::string currentUserName()
{
   #if defined(_WIN32)
    wchar_t name[256] = {};
    DWORD size = 256;
    if (! GetUserNameW (name, &size))
        return {};
    std::string utf8 (size_t (WideCharToMultiByte (CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte (CP_UTF8, 0, name, -1, utf8.data(), int (utf8.size()), nullptr, nullptr);
    return utf8.c_str();
   #else
    if (const auto* entry = getpwuid (geteuid()); entry != nullptr && entry->pw_name[0] != 0)
        return entry->pw_name;
    if (const char* user = std::getenv ("USER"))
        return user;
    return {};
   #endif
}

} // namespace testhelpers
