/*
 * Decides whether JUCE's XmlDocument could parse a text without faulting, by walking it the way
 * that parser does while building nothing. isSafeForJuceXmlParser starts a ParserWalk over the
 * whole string. walkDocument passes the header and document type, then walkElement, which recurses
 * through walkChildren, walkText and walkEntity. All steps share input, end, outOfData, faulted
 * and depth: faulted is sticky and ends every loop, while outOfData mirrors the parser's
 * end-of-data flag. walkMarkup swaps in a shorter end to walk an entity name as elements, then
 * restores the outer position.
 */
#include "framework/XmlParseGuard.h"
#include <cstring>
#include <string_view>

namespace juce
{

namespace
{
    /** XmlDocument's identifier test: its ASCII table, else a letter or digit. */
    bool isIdentifierChar (juce_wchar c) noexcept
    {
        // Five words cover code points 0 to 159, one bit each; anything else falls through to the
        // letter, digit and punctuation test.
        static const uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        // c >> 5 picks the word and c & 31 the bit; e.g. c = 65 reads bit 1 of word 2.
        if ((int) c >= 0 && (int) c < (int) numElementsInArray (legalChars) * 32)
            return (legalChars[c >> 5] & (uint32) (1 << (c & 31))) != 0;

        return CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /**
        Follows XmlDocument (JUCE 7.0.5) step by step over a text: the same
        positions, the same out-of-data flag, the same recursion, but nothing
        is built. The text ends at `end`, where the parser sees its zero; an
        entity that expands to markup is walked with `end` at its semicolon,
        as the parser walks its copy of the entity's name.
    */
    class ParserWalk
    {
    public:
        // endOfText is exclusive: the walker treats it as the parser's zero and never reads it.
        ParserWalk (CharPointer_UTF8 start, const char* endOfText) : input (start), end (endOfText) {}

        /** parseDocumentElement: false when the parser would fault. */
        bool walkDocument()
        {
            // An empty text has nothing to parse, so nothing to fault.
            if (current() == 0)
                return true;

            // An unterminated header or doctype sets no fault here, so the result is true for such
            // a text.
            if (! walkHeader() || ! walkDocumentType())
                return ! faulted;

            walkElement();
            return ! faulted;
        }

    private:
        CharPointer_UTF8 input;
        const char* end;
        // walkMarkup clears this for an entity walk and then puts the outer value back.
        bool outOfData = false;
        // Once set, every loop ends and the walk returns false.
        bool faulted = false;
        // The current walkChildren nesting, checked against maxXmlNestingDepth.
        int depth = 0;

        //==============================================================================
        juce_wchar at (int index) const noexcept
        {
            // Steps index code points forward; any position at or past end reads as 0, as the
            // parser reads its terminator.
            auto p = input;

            for (int i = 0; i < index; ++i, ++p)
                if (p.getAddress() >= end)
                    return 0;

            return p.getAddress() < end ? *p : 0;
        }

        juce_wchar current() const noexcept { return at (0); }

        /** ++input; stepping over the end is the parser reading past its text. */
        void advance (int count = 1) noexcept
        {
            for (int i = 0; i < count; ++i)
            {
                // Moving from end is the parser stepping past its terminator, so the walk faults
                // and input stays put.
                if (input.getAddress() >= end)
                {
                    faulted = true;
                    return;
                }

                ++input;
            }
        }

        juce_wchar readNextChar() noexcept
        {
            const auto c = current();

            // At the end it flags out of data without moving, so reading never faults.
            if (c == 0)
                outOfData = true;
            else
                advance();

            return c;
        }

        /** The position just past the next occurrence of an ASCII literal, if any. */
        bool skipPast (const char* literal) noexcept
        {
            const auto length = (size_t) std::strlen (literal);

            // A byte search works because the literals are ASCII; p + length <= end keeps the
            // compare inside the text, and with no match input is unchanged.
            for (auto* p = input.getAddress(); p + length <= end; ++p)
            {
                if (std::memcmp (p, literal, length) == 0)
                {
                    input = CharPointer_UTF8 (p + length);
                    return true;
                }
            }

            return false;
        }

        bool startsWith (const char* literal, int offset = 0) const noexcept
        {
            for (int i = 0; literal[i] != 0; ++i)
                if (at (offset + i) != (juce_wchar) (uint8) literal[i])
                    return false;

            return true;
        }

        bool startsWithIgnoreCase (const char* literal) const noexcept
        {
            for (int i = 0; literal[i] != 0; ++i)
                if (CharacterFunctions::compareIgnoreCase (at (i), (juce_wchar) (uint8) literal[i]) != 0)
                    return false;

            return true;
        }

        CharPointer_UTF8 endOfIdentifier() const noexcept
        {
            auto p = input;

            while (p.getAddress() < end && isIdentifierChar (*p))
                ++p;

            return p;
        }

        //==============================================================================
        void skipNextWhiteSpace()
        {
            // Loops because a comment or instruction may be followed by more whitespace or another
            // one.
            for (;;)
            {
                while (CharacterFunctions::isWhitespace (current()))
                    advance();

                if (current() == 0)
                {
                    outOfData = true;
                    return;
                }

                if (current() == '<' && startsWith ("!--", 1))
                {
                    advance (4);

                    if (! skipPast ("-->"))
                    {
                        outOfData = true;
                        return;
                    }

                    continue;
                }

                if (current() == '<' && at (1) == '?')
                {
                    advance (2);

                    if (! skipPast ("?>"))
                    {
                        outOfData = true;
                        return;
                    }

                    continue;
                }

                return;
            }
        }

        bool walkHeader()
        {
            skipNextWhiteSpace();

            if (startsWith ("<?xml"))
            {
                if (! skipPast ("?>"))
                    return false;

                skipNextWhiteSpace();
            }

            return true;
        }

        bool walkDocumentType()
        {
            if (! startsWith ("<!DOCTYPE"))
                return true;

            // Past the nine characters of <!DOCTYPE.
            advance (9);
            const auto* declaration = input.getAddress();

            // Angle brackets nest from 1, so <!DOCTYPE a <!ENTITY b 'c'>> goes 1, 2, 1, 0 and
            // stops after the last '>'. Running out of text returns false without a fault.
            for (int open = 1; open > 0;)
            {
                const auto c = readNextChar();

                if (outOfData)
                    return false;

                if (c == '<')
                    ++open;
                else if (c == '>')
                    --open;
            }

            const std::string_view text (declaration, (size_t) (input.getAddress() - declaration));
            const auto subsetStart = text.find ('[');

            // The declaration text runs from after the keyword to past its final '>'; an internal
            // subset is any '[' later followed by ']'.
            if (subsetStart != std::string_view::npos && text.find (']', subsetStart) != std::string_view::npos)
                faulted = true;

            return ! faulted;
        }

        void walkQuotedString()
        {
            // Consumes the opening quote, which is also the closing one looked for.
            const auto quote = readNextChar();

            while (! outOfData && ! faulted)
            {
                const auto c = readNextChar();

                if (c == quote)
                    return;

                // Steps back so the character just read is seen again by the entity walk or the
                // run loop.
                --input;

                if (c == '&')
                {
                    walkEntity (false);
                    continue;
                }

                for (;;)
                {
                    const auto character = current();

                    if (character == quote)
                    {
                        advance();
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    advance();
                }
            }
        }

        /** readNextElement: whether the parser would return an element. */
        bool walkElement()
        {
            skipNextWhiteSpace();

            // No '<' means no element; walkChildren and walkMarkup stop on false.
            if (outOfData || current() != '<')
                return false;

            advance();
            auto endOfToken = endOfIdentifier();

            // Whitespace between '<' and the name, as in < a>, is skipped once; still no name
            // means no element.
            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                endOfToken = endOfIdentifier();

                if (endOfToken == input)
                    return false;
            }

            input = endOfToken;

            // Attributes are read as name, '=' and a quoted value; any other shape ends the tag
            // scan, yet an element is still reported.
            while (! faulted)
            {
                skipNextWhiteSpace();
                const auto c = current();

                if (c == '/' && at (1) == '>')
                {
                    advance (2);
                    break;
                }

                if (c == '>')
                {
                    advance();
                    // A '>' opens content, walked one level deeper.
                    walkChildren();
                    break;
                }

                if (! isIdentifierChar (c))
                    break;

                input = endOfIdentifier();
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    break;

                skipNextWhiteSpace();

                if (current() != '"' && current() != '\'')
                    break;

                walkQuotedString();
            }

            return true;
        }

        void walkChildren()
        {
            // Counted before descending, so level 257 faults before anything in it is walked.
            if (++depth > maxXmlNestingDepth)
            {
                faulted = true;
                return;
            }

            while (! faulted)
            {
                // Saved so text can be rewalked from before any whitespace or comments skipped
                // below.
                const auto start = input;
                skipNextWhiteSpace();

                if (outOfData)
                    break;

                if (current() == '<')
                {
                    if (at (1) == '/')
                    {
                        // A closing tag of any name ends this level; the name is not matched.
                        skipPast (">");
                        break;
                    }

                    if (at (1) == '!' && startsWith ("[CDATA[", 2))
                    {
                        // Past the nine characters of <![CDATA[; an unterminated section moves
                        // input to end.
                        advance (9);

                        if (! skipPast ("]]>"))
                        {
                            outOfData = true;
                            input = CharPointer_UTF8 (end);
                        }
                    }
                    else if (! walkElement())
                    {
                        break;
                    }
                }
                else
                {
                    // As in the parser, text restarts from before the skipped whitespace and
                    // comments.
                    input = start;

                    if (! walkText())
                        break;

                    // Rolled back onto an instruction and stopped at once: the
                    // parser would repeat this step for ever.
                    if (input == start)
                        faulted = true;
                }
            }

            --depth;
        }

        /** A character block; false where the parser returns from its caller. */
        bool walkText()
        {
            while (! faulted)
            {
                const auto c = current();

                if (c == '<')
                {
                    // A '<' that is not a comment ends the text with true, so walkChildren reads
                    // it as a tag.
                    if (! startsWith ("!--", 1))
                        return true;

                    advance (4);

                    if (! skipPast ("-->"))
                    {
                        outOfData = true;
                        return false;
                    }

                    continue;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return false;
                }

                if (c == '&')
                {
                    walkEntity (true);
                    continue;
                }

                for (;; advance())
                {
                    const auto next = current();

                    if (next == '\r' && at (1) == '\n')
                        continue;

                    if (next == '<' || next == '&')
                        break;

                    if (next == 0)
                    {
                        outOfData = true;
                        return false;
                    }
                }
            }

            return false;
        }

        /** readEntity; in content, an unknown entity whose name is markup is
            parsed as elements, so that name is walked in turn. */
        void walkEntity (bool inContent)
        {
            advance();

            // Matched case-insensitively, so &AMP; is consumed like &amp;.
            for (auto* known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoreCase (known))
                {
                    advance ((int) std::strlen (known));
                    return;
                }
            }

            if (current() == '#')
            {
                advance();

                if (current() == 'x' || current() == 'X')
                {
                    advance();

                    // Stops at ';', a non-hex character or the ninth digit. E.g. with &#x41 at the
                    // end of the text, current is 0 after 4 and 1, the loop breaks, and the
                    // advance below steps off the end and faults.
                    for (int digits = 0; current() != ';'; advance())
                        if (CharacterFunctions::getHexDigitValue (current()) < 0 || ++digits > 8)
                            break;

                    advance(); // past the end when the digits ran into it
                }
                else if (current() >= '0' && current() <= '9')
                {
                    // Counts any characters, not only digits, up to ';' or the thirteenth;
                    // reaching the end returns without stepping.
                    for (int digits = 0;; advance())
                    {
                        if (current() == 0)
                            return;

                        if (current() == ';' || ++digits > 12)
                            break;
                    }

                    advance();
                }

                return;
            }

            // Any other name runs to the next ';'; with none, the walk is out of data.
            const auto nameStart = input;

            if (! skipPast (";"))
            {
                outOfData = true;
                return;
            }

            const auto* nameEnd = input.getAddress() - 1;

            // Only in content, and only for a name that starts with '<' and has more after it;
            // e.g. &<a/>; walks <a/> as an element.
            if (inContent && *nameStart == '<' && nameStart.getAddress() + 1 < nameEnd)
                walkMarkup (nameStart, nameEnd);
        }

        void walkMarkup (CharPointer_UTF8 start, const char* markupEnd)
        {
            // Position, end and flag are restored afterwards, but faulted and depth are not, so a
            // fault inside the entity ends the outer walk too.
            const auto savedInput = input;
            const auto* savedEnd = end;
            const auto savedOutOfData = outOfData;

            input = start;
            end = markupEnd;
            outOfData = false;

            while (! faulted && walkElement())
            {
            }

            input = savedInput;
            end = savedEnd;
            outOfData = savedOutOfData;
        }
    };
}

bool isSafeForJuceXmlParser (const String& text)
{
    const auto start = text.getCharPointer();
    // The walk ends at the string's terminating zero.
    return ParserWalk (start, start.findTerminatingNull().getAddress()).walkDocument();
}

} // namespace juce
