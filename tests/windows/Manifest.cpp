/*
 * Checks manifest text against an exact list of elements by parsing it with expat in namespace
 * mode. Each element is recorded as it opens, with a slash-joined path of local names, its
 * namespace URI and its attributes. Reader is the state the callbacks share: startElement and
 * endElement push and pop its stack of open names, and fail keeps the first error and stops the
 * parse. differences first requires each expected path to occur exactly once, with the same
 * namespace and attributes. It then reports every parsed element whose path no expected element
 * has.
 */
#include "Manifest.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace manifest
{
namespace
{
// Expat joins a namespace URI and a local name with this; URIs hold no spaces.
constexpr char namespaceSeparator = ' ';

struct QualifiedName
{
    // uri stays empty for a name in no namespace.
    std::string uri, local;
};

// Expat passes "uri local" for a name in a namespace and just the local name otherwise. For
// example, "urn:x type" becomes { "urn:x", "type" }.
QualifiedName split (const char* expatName)
{
    const std::string name (expatName);
    const auto separator = name.find (namespaceSeparator);
    if (separator == std::string::npos)
        return { {}, name };
    return { name.substr (0, separator), name.substr (separator + 1) };
}

std::string attributeName (const char* expatName)
{
    const auto name = split (expatName);
    // An unprefixed attribute is in no namespace, so "level" stays "level", while x:type bound to
    // urn:x becomes "{urn:x}type". Because of this, a namespaced attribute can never match an
    // expected plain name.
    return name.uri.empty() ? name.local : "{" + name.uri + "}" + name.local;
}

/** What the parse has seen so far; the expat callbacks write into it. */
struct Reader
{
    // parse sets this before parsing starts; fail needs it for the line number and to stop the
    // parser.
    XML_Parser parser = nullptr;
    ParseResult result;
    std::vector<std::string> open;   // local names of the elements not yet closed

    // For example, open = { "assembly", "dependency" } gives "assembly/dependency".
    std::string path() const
    {
        std::string joined;
        for (const auto& name : open)
            joined += (joined.empty() ? "" : "/") + name;
        return joined;
    }

    void fail (const std::string& why)
    {
        // Only the first error is kept, so later calls during the same stop cannot replace the
        // message that names the real cause.
        if (result.error.empty())
            result.error = "line " + std::to_string (XML_GetCurrentLineNumber (parser)) + ": " + why;
        // Stopping makes XML_Parse return an error; parse then keeps this message instead of
        // expat's own.
        XML_StopParser (parser, XML_FALSE);
    }
};

void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& reader = *static_cast<Reader*> (data);
    const auto qualified = split (name);
    // The name is pushed before path() is taken, so the element's own path ends with its local
    // name.
    reader.open.push_back (qualified.local);

    Element element { reader.path(), qualified.uri, {} };
    // Expat gives the attributes as name and value pairs ended by a null name. In namespace mode
    // the xmlns declarations are not among them.
    for (auto a = attributes; *a != nullptr; a += 2)
        element.attributes[attributeName (a[0])] = a[1];
    reader.result.elements.push_back (std::move (element));
}

void XMLCALL endElement (void* data, const XML_Char*)
{
    // Expat calls this only for an element it started, so the stack is never empty here.
    static_cast<Reader*> (data)->open.pop_back();
}

void XMLCALL characters (void* data, const XML_Char* text, int length)
{
    auto& reader = *static_cast<Reader*> (data);
    const std::string chunk (text, std::size_t (length));
    // Expat may deliver text in several pieces, and each is judged alone. Pieces of only spaces,
    // tabs and line breaks pass, so indentation is allowed; any other character fails the parse.
    const auto first = chunk.find_first_not_of (" \t\r\n");
    if (first != std::string::npos)
        reader.fail ("text \"" + chunk.substr (first, chunk.find_last_not_of (" \t\r\n") + 1 - first)
                     + "\" in " + reader.path());
}

void XMLCALL documentType (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Any DOCTYPE fails, whatever it declares.
    static_cast<Reader*> (data)->fail ("a document type declaration");
}

/** The only element at the path, else why not. */
const Element* single (const std::vector<Element>& elements, const std::string& path, std::string& problem)
{
    std::vector<const Element*> found;
    for (const auto& e : elements)
        if (e.path == path)
            found.push_back (&e);
    if (found.empty())
        problem = "no element " + path;
    else if (found.size() > 1)
        problem = path + " appears " + std::to_string (found.size()) + " times";
    // The result is null for zero matches or for two or more, and problem says which.
    return found.size() == 1 ? found.front() : nullptr;
}

void compareAttributes (const Element& actual, const Element& expected, std::vector<std::string>& out)
{
    // The first pass finds expected attributes that are missing or hold another value; the second
    // finds attributes that are not expected. Names compare exactly, so "PublicKeyToken" is both
    // unexpected and leaves "publicKeyToken" missing.
    for (const auto& [name, value] : expected.attributes)
    {
        const auto found = actual.attributes.find (name);
        if (found == actual.attributes.end())
            out.push_back (expected.path + ": no " + name + " (expected \"" + value + "\")");
        else if (found->second != value)
            out.push_back (expected.path + ": " + name + " is \"" + found->second + "\", not \"" + value + "\"");
    }
    for (const auto& [name, value] : actual.attributes)
        if (expected.attributes.count (name) == 0)
            out.push_back (expected.path + ": unexpected " + name + "=\"" + value + "\"");
}
} // namespace

ParseResult parse (const std::string& text)
{
    Reader reader;
    // The deleter frees the parser on every return path.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (
        XML_ParserCreateNS (nullptr, namespaceSeparator), &XML_ParserFree);
    if (parser == nullptr)
        return { {}, "cannot create an XML parser" };

    reader.parser = parser.get();
    XML_SetUserData (parser.get(), &reader);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler (parser.get(), characters);
    XML_SetStartDoctypeDeclHandler (parser.get(), documentType);

    // The whole text is parsed in one final call. When a callback has stopped the parse, its error
    // is already set and is kept.
    if (XML_Parse (parser.get(), text.data(), int (text.size()), XML_TRUE) == XML_STATUS_ERROR
        && reader.result.error.empty())
    {
        reader.result.error = "line " + std::to_string (XML_GetCurrentLineNumber (parser.get())) + ": "
                            + XML_ErrorString (XML_GetErrorCode (parser.get()));
    }
    if (! reader.result.ok())
        reader.result.elements.clear();
    return reader.result;
}

std::vector<std::string> differences (const std::string& text, const std::vector<Element>& expected)
{
    const auto parsed = parse (text);
    if (! parsed.ok())
        return { "not readable XML: " + parsed.error };

    std::vector<std::string> out;
    for (const auto& want : expected)
    {
        std::string problem;
        const auto* have = single (parsed.elements, want.path, problem);
        if (have == nullptr)
        {
            out.push_back (problem);
            // A missing or repeated element gets no namespace or attribute checks, only the one
            // line from single.
            continue;
        }
        if (have->xmlNamespace != want.xmlNamespace)
            out.push_back (want.path + " is in namespace \"" + have->xmlNamespace + "\", not \"" + want.xmlNamespace + "\"");
        compareAttributes (*have, want, out);
    }
    for (const auto& have : parsed.elements)
    {
        // An element is unexpected only if no expected element has its path; a repeated expected
        // path is reported by single above instead.
        const auto isExpected = std::any_of (expected.begin(), expected.end(),
                                             [&] (const Element& want) { return want.path == have.path; });
        if (! isExpected)
            out.push_back ("unexpected element " + have.path);
    }
    return out;
}
} // namespace manifest
