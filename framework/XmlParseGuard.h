#pragma once
#include <juce_core/juce_core.h>

namespace juce
{

/** The deepest element nesting a restored state may have: JUCE's parser and
    XmlElement's destructor recurse once per level. */
constexpr int maxXmlNestingDepth = 256;

/** Whether JUCE 7's XmlDocument parses a text (valid UTF-8) without faulting.

    The text is walked the way XmlDocument walks it, building nothing, and is
    refused only where that parser would fail badly:
    - nesting deeper than maxXmlNestingDepth (stack exhaustion);
    - a processing instruction in an element's content followed by text (the
      parser rolls back to it and loops forever);
    - a hex character reference that runs into the end of the text (the
      parser steps past the terminating zero);
    - a document type declaration with an internal subset (its entities can
      expand recursively or into markup).
    Everything else, including texts the parser merely rejects, is left to
    the parser. */
bool isSafeForJuceXmlParser (const String& text);

} // namespace juce
