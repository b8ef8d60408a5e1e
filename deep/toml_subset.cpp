/*
 * Reads a TOML text in one forward pass and returns its key and value pairs as a flat list, in the
 * order they stand. A header sets the prefix that the keys after it take, so `b = 1` under `[a]`
 * becomes the entry `a.b`. Numbers, booleans and strings keep their text and a kind; arrays and
 * inline tables are walked for syntax, and their contents are not kept. The methods share one
 * cursor, at_, and the line count line_, which must move together past each line end because
 * fail() puts that line in the error it throws.
 */
#include "deep/toml_subset.h"

#include "deep/deep_error.h"

#include <cstdint>
#include <map>
#include <set>

namespace fractal {

namespace {

bool isBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// False for an empty text, which is what makes bareKind refuse `1.`, `.5` and `1e`.
bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code) {
    // The first byte's high bits tell the length, and each further byte carries six bits under
    // 0x80. 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The kind of a bare value's text (a number or boolean), without its underscores; kOther for a
// text that is none this reader takes.
TomlValue::Kind bareKind(std::string& text) {
    if (text == "true" || text == "false")
        return TomlValue::Kind::kBoolean;
    // Changes the caller's text, so `1_000` is stored as `1000`. It must come before body is
    // taken, since body is a view into text.
    std::erase(text, '_');
    std::string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-'))
        body.remove_prefix(1);
    if (body == "inf" || body == "nan")
        return TomlValue::Kind::kFloat;
    if (isDigits(body))
        return TomlValue::Kind::kInteger;
    // Splits what is left into mantissa and exponent. In `-2.5e+3` the sign is already off, the
    // mantissa is `2.5` and the exponent `+3`, whose sign goes too: a float. `0x1F` has no
    // exponent and its mantissa is not all digits, so it is kOther.
    const std::size_t e = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, e);
    const std::size_t point = mantissa.find('.');
    // A point needs digits on both sides; without a point, as in `1e5`, the mantissa must be
    // digits throughout.
    const bool mantissaOk =
        point == std::string_view::npos
            ? isDigits(mantissa)
            : isDigits(mantissa.substr(0, point)) && isDigits(mantissa.substr(point + 1));
    std::string_view exponent = e == std::string_view::npos ? "" : body.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
        exponent.remove_prefix(1);
    const bool exponentOk = e == std::string_view::npos || isDigits(exponent);
    return mantissaOk && exponentOk ? TomlValue::Kind::kFloat : TomlValue::Kind::kOther;
}

class TomlReader {
  public:
    // Keeps a view of the text and a reference to the name, so both must outlive the reader.
    TomlReader(std::string_view text, const std::string& fileName)
        : text_(text), fileName_(fileName) {}

    std::vector<TomlEntry> read() {
        for (;;) {
            skipBlanks();
            // The list is moved out, so a reader serves for one read().
            if (at_ == text_.size())
                return std::move(entries_);
            if (peek() == '\n' || peek() == '\r' || peek() == '#') {
                endLine();
                continue;
            }
            if (peek() == '[')
                readHeader();
            else
                readKeyValue();
            // Whatever a header or a pair leaves on its line must be blanks or a comment, so two
            // pairs on one line are refused.
            endLine();
        }
    }

  private:
    // Past the end this gives a zero character, which ends the scanning loops without a bounds
    // check of their own. A zero character in the text looks the same, so the end itself is told
    // by comparing at_ with the size.
    char peek(std::size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    bool startsWith(std::string_view token) const { return text_.substr(at_).starts_with(token); }
    [[noreturn]] void fail(const std::string& why) const {
        throw Error(parameterSyntax(fileName_, line_, why));
    }

    void skipBlanks() {
        while (peek() == ' ' || peek() == '\t')
            ++at_;
    }

    // Blanks, a comment, then the line's end or the text's.
    void endLine() {
        skipBlanks();
        if (peek() == '#')
            while (at_ < text_.size() && peek() != '\n')
                ++at_;
        // A carriage return counts as part of a line end just before a newline; alone, it fails
        // the newline test below.
        if (peek() == '\r' && peek(1) == '\n')
            ++at_;
        if (at_ == text_.size())
            return;
        if (peek() != '\n')
            fail(kNoLineEnd);
        ++at_;
        ++line_;
    }

    // Blanks, comments and line ends, inside an array.
    void skipSpace() {
        for (;;) {
            skipBlanks();
            if (peek() == '#' || peek() == '\n' || (peek() == '\r' && peek(1) == '\n'))
                endLine();
            else
                return;
        }
    }

    std::string readKeyPart() {
        if (peek() == '"' || peek() == '\'') {
            const TomlValue quoted = readString();
            return quoted.text;
        }
        const std::size_t start = at_;
        while (isBareKeyChar(peek()))
            ++at_;
        // An empty part is refused, as in `a..b` or a line that starts with `=`.
        if (at_ == start)
            fail(kNoKey);
        return std::string(text_.substr(start, at_ - start));
    }

    // A dotted key, its parts joined by dots.
    std::string readKey() {
        std::string key;
        for (;;) {
            // Blanks around the dots are dropped, so `a . b` gives `a.b`. Those after the last
            // part are skipped too, which lets callers test for `=` or `]` at once.
            skipBlanks();
            key += readKeyPart();
            skipBlanks();
            if (peek() != '.')
                return key;
            ++at_;
            key += '.';
        }
    }

    void readHeader() {
        const bool array = startsWith("[[");
        at_ += array ? 2 : 1;
        const std::string name = readKey();
        if (!startsWith(array ? "]]" : "]"))
            fail(kUnendedHeader);
        at_ += array ? 2 : 1;
        // Two `[[a]]` headers both give the prefix `a.`, but their ids are `a[0].` and `a[1].`, so
        // the same key may stand in each. A plain table has one id, and its second header is
        // refused.
        table_ = name + ".";
        tableId_ = array ? name + "[" + std::to_string(arrayCounts_[name]++) + "]." : table_;
        if (!array && !definedTables_.insert(name).second)
            fail(kDefinedTwice);
    }

    void readKeyValue() {
        // Taken before the value is read, since a value over several lines moves line_ on; the
        // entry keeps the line of its key.
        const int line = line_;
        const std::string key = readKey();
        if (peek() != '=')
            fail(kNoEquals);
        ++at_;
        skipBlanks();
        TomlValue value = readValue();
        // Checked under the full id, so `a.b` at the root and `b` under `[a]` count as the same
        // key.
        if (!defined_.insert(tableId_ + key).second)
            fail(kDefinedTwice);
        entries_.push_back({table_ + key, line, std::move(value)});
    }

    TomlValue readValue() {
        if (peek() == '"' || peek() == '\'')
            return readString();
        if (peek() == '[' || peek() == '{') {
            readList();
            return {TomlValue::Kind::kOther, {}};
        }
        const std::size_t start = at_;
        // Takes in more than numbers use, so that a text such as `07:32:00` is read whole and then
        // refused by bareKind. An empty text, as when nothing follows the `=`, is refused the same
        // way.
        while (isBareKeyChar(peek()) || peek() == '.' || peek() == '+' || peek() == ':')
            ++at_;
        std::string text(text_.substr(start, at_ - start));
        const TomlValue::Kind kind = bareKind(text);
        if (kind == TomlValue::Kind::kOther)
            fail(kNoValue);
        return {kind, std::move(text)};
    }

    // An array or inline table, read through for its syntax only.
    void readList() {
        const char close = peek() == '[' ? ']' : '}';
        ++at_;
        for (;;) {
            // Runs before the test for the closing bracket on each turn, so a list may be empty,
            // span lines, or end with a comma.
            skipSpace();
            if (at_ == text_.size())
                fail(kUnendedList);
            if (peek() == close) {
                ++at_;
                return;
            }
            if (close == '}') {
                readKey();
                if (peek() != '=')
                    fail(kNoEquals);
                ++at_;
                skipBlanks();
            }
            // The value is dropped, but reading it checks its syntax, and nested lists come back
            // here through readValue.
            readValue();
            skipSpace();
            if (peek() == ',')
                ++at_;
            else if (peek() != close)
                fail(kUnendedList);
        }
    }

    TomlValue readString() {
        const char quote = peek();
        // An empty `""` not followed by a third quote is no multiline start: one quote is skipped,
        // and the loop closes on the second.
        const bool multiline = startsWith(quote == '"' ? "\"\"\"" : "'''");
        at_ += multiline ? 3 : 1;
        if (multiline && peek() == '\r' && peek(1) == '\n')
            ++at_;
        if (multiline && peek() == '\n') { // a newline just after the quotes is not part of it
            ++at_;
            ++line_;
        }
        std::string text;
        for (;;) {
            if (at_ == text_.size())
                fail(kUnendedString);
            const char c = text_[at_];
            if (multiline ? startsWith(std::string(3, quote)) : c == quote) {
                at_ += multiline ? 3 : 1;
                return {TomlValue::Kind::kString, std::move(text)};
            }
            if (c == '\n') {
                if (!multiline)
                    fail(kUnendedString);
                ++line_;
            }
            // Steps past the backslash first, as readEscape starts at the character after it. In
            // single quotes a backslash is an ordinary character.
            ++at_;
            if (c == '\\' && quote == '"')
                readEscape(text, multiline);
            else
                text += c;
        }
    }

    // After a backslash in a basic string.
    void readEscape(std::string& text, bool multiline) {
        const char c = peek();
        // Looks ahead without moving at_: blanks between the backslash and the newline count as
        // part of a line end, but if no newline follows, at_ must still be on the escape's own
        // character.
        std::size_t blank = at_;
        while (text_.substr(blank, 1) == " " || text_.substr(blank, 1) == "\t" ||
               text_.substr(blank, 1) == "\r")
            ++blank;
        if (multiline && blank < text_.size() && text_[blank] == '\n') {
            // A line-ending backslash takes the line end and the blanks after it.
            at_ = blank;
            while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') {
                if (peek() == '\n')
                    ++line_;
                ++at_;
            }
            return;
        }
        static const std::map<char, char> kSimple = {{'b', '\b'}, {'t', '\t'}, {'n', '\n'},
                                                     {'f', '\f'}, {'r', '\r'}, {'"', '"'},
                                                     {'\\', '\\'}};
        if (const auto simple = kSimple.find(c); simple != kSimple.end()) {
            text += simple->second;
            ++at_;
            return;
        }
        const std::size_t digits = c == 'u' ? 4 : c == 'U' ? 8 : 0;
        const std::string_view hex = text_.substr(at_ + 1, digits);
        if (digits == 0 || hex.size() != digits ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            fail(kBadEscape);
        const unsigned long code = std::stoul(std::string(hex), nullptr, 16);
        // Refuses numbers past the last code point and the surrogates D800 to DFFF, which have no
        // UTF-8 form; appendUtf8 does not check for them.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            fail(kBadEscape);
        appendUtf8(text, static_cast<std::uint32_t>(code));
        // Passes the `u` or `U` and its digits.
        at_ += 1 + digits;
    }

    std::string_view text_;
    const std::string& fileName_;
    std::size_t at_ = 0;
    int line_ = 1;
    std::string table_;   // the current table's name and a dot; empty at the root
    std::string tableId_; // the same, with the entry's index in an array of tables
    // The index the next `[[name]]` header of each name will take.
    std::map<std::string, int> arrayCounts_;
    std::set<std::string> definedTables_;
    // Full ids of the keys read so far, each tableId_ and key joined.
    std::set<std::string> defined_;
    std::vector<TomlEntry> entries_;
};

} // namespace

std::vector<TomlEntry> parseToml(std::string_view text, const std::string& fileName) {
    return TomlReader(text, fileName).read();
}

} // namespace fractal
