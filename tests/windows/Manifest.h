#pragma once
// Reads a module's application manifest as Windows' side-by-side loader does:
// a namespace-aware XML parse, then every element with its namespace and all of
// its attributes, so that a manifest can be held to an exact description.
#include <map>
#include <string>
#include <vector>

namespace manifest
{
/** One element: the local names from the root down to it ("assembly/dependency"),
    its namespace URI and all of its attributes. An attribute in a namespace is
    named "{uri}name"; namespace declarations are not attributes. */
struct Element
{
    std::string path;
    std::string xmlNamespace;
    std::map<std::string, std::string> attributes;
};

/** The elements in document order, or why the text is not a manifest Windows could read. */
struct ParseResult
{
    std::vector<Element> elements;
    std::string error;

    bool ok() const { return error.empty(); }
};

/** Parses UTF-8 or UTF-16 XML. Malformed XML (a duplicated attribute, an unbound
    prefix, a tag left open), a document type declaration and text outside the
    tags are errors. */
ParseResult parse (const std::string& text);

/** How the manifest text differs from the expected elements, one line each:
    a parse error, an element missing, repeated or unexpected, an element in
    another namespace, an attribute missing, different or unexpected. Empty
    when the text has exactly the expected elements, each once. */
std::vector<std::string> differences (const std::string& text, const std::vector<Element>& expected);
} // namespace manifest
