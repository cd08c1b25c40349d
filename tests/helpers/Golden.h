#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef BRENNIK_GOLDEN_DIR
 #error "BRENNIK_GOLDEN_DIR must name the tests' golden data folder"
#endif

namespace testhelpers
{

/** True when golden data are to be rewritten instead of checked: set
    BRENNIK_REGENERATE_GOLDEN=1 (tools/regenerate-golden.sh does). */
inline bool regeneratingGolden()
{
    const char* flag = std::getenv ("BRENNIK_REGENERATE_GOLDEN");
    return flag != nullptr && std::strcmp (flag, "1") == 0;
}

/** A file of golden data in the source tree, e.g. ("engine", "mode0.txt"). */
inline std::string goldenFile (const char* kind, const std::string& fileName)
{
    return std::string (BRENNIK_GOLDEN_DIR) + "/" + kind + "/" + fileName;
}

} // namespace testhelpers
