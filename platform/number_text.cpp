/*
 * Converts between text and numbers, and between the text encodings the program meets. Readers
 * trim or skip blanks, check the whole spelling against a fixed shape, and only then compute a
 * value, so no trailing rubbish is ignored. The two floating-point paths share significandDigits
 * and roundedValue; they differ in the separator they accept and in how a failure is reported. The
 * one piece of shared state is the decimal separator, a point until setDecimalSeparator changes
 * it; strToFloat does not read it but takes a separator from its caller.
 */
#include "platform/number_text.h"

#include "engine/error.h"
#include "platform/messages.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace fractal {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int hexDigit(char16_t c) {
    if (isDigit(c))
        return c - u'0';
    // Folds A to F onto a to f so that one range test serves both cases; -1 marks any other
    // character.
    const char16_t lower = c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

bool isLetter(char16_t c, char16_t lower) {
    // lower must be a lower-case ASCII letter, from which the upper-case one is derived.
    return c == lower || c == lower - u'a' + u'A';
}

std::optional<int> readHex(std::u16string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // The value is below 2^32 before each shift, so four more bits cannot overflow 64. Testing
        // the value rather than the length lets leading zeros pass.
        value = value << 4 | static_cast<std::uint64_t>(digit);
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    // All 32 bits are taken as the int's pattern, so FFFFFFFF reads as -1 and 80000000 as
    // -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

std::optional<int> readDecimal(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (char16_t c : text) {
        if (!isDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        // Stops before the next multiplication could overflow. 2^31 itself must pass, since
        // -2147483648 is a valid int; without the minus sign it is refused after the loop.
        if (magnitude > std::int64_t{1} << 31)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// The process locale may not use a point, so numbers with one are read in the C locale.
locale_t cLocale() {
    // Created on the first call and kept for the life of the process, so later reads pay nothing
    // for it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

char16_t& separatorStorage() {
    static char16_t separator = u'.';
    return separator;
}

} // namespace

std::optional<int> strToInt(std::u16string_view text) {
    while (!text.empty() && text[0] == u' ')
        text.remove_prefix(1);
    // The prefixes $, x and 0x all mean hexadecimal: $1F, x1F and 0x1F give 31. A sign is taken
    // only by the decimal reader, so -$1F is refused, as is a prefix with no digits.
    if (!text.empty() && (text[0] == u'$' || isLetter(text[0], u'x')))
        return readHex(text.substr(1));
    if (text.size() >= 2 && text[0] == u'0' && isLetter(text[1], u'x'))
        return readHex(text.substr(2));
    return readDecimal(text);
}

// Tells a number that is too large from text that is no number. Once strToInt has failed, it walks
// the same prefixes and checks only the digits: 99999999999 gives true, 12a and an empty text give
// false.
bool integerPastRange(std::u16string_view text) {
    if (strToInt(text))
        return false;
    while (!text.empty() && text[0] == u' ')
        text.remove_prefix(1);
    const auto all = [](std::u16string_view digits, auto isDigitOf) {
        if (digits.empty())
            return false;
        for (char16_t c : digits)
            if (!isDigitOf(c))
                return false;
        return true;
    };
    const auto hex = [](char16_t c) { return hexDigit(c) >= 0; };
    if (!text.empty() && (text[0] == u'$' || isLetter(text[0], u'x')))
        return all(text.substr(1), hex);
    if (text.size() >= 2 && text[0] == u'0' && isLetter(text[1], u'x'))
        return all(text.substr(2), hex);
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        text.remove_prefix(1);
    return all(text, isDigit);
}

namespace {

// The shape both floating-point readers take: a sign, digits with an optional separator, an
// optional exponent, and at least a digit or the separator. The significand's digit count, or
// nullopt for any other text.
template <typename Char>
std::optional<std::size_t> significandDigits(std::basic_string_view<Char> text, Char separator) {
    // Reads past the end as a zero character, which is neither digit, sign nor exponent letter, so
    // the scans below stop there without bounds tests of their own.
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : Char{}; };
    const auto isSign = [](Char c) { return c == Char{'+'} || c == Char{'-'}; };
    const auto digit = [](Char c) { return c >= Char{'0'} && c <= Char{'9'}; };
    std::size_t k = isSign(at(0)) ? 1 : 0;
    std::size_t digits = 0;
    for (; digit(at(k)); ++k)
        ++digits;
    const bool hasSeparator = k < text.size() && text[k] == separator;
    if (hasSeparator)
        ++k;
    for (; digit(at(k)); ++k)
        ++digits;
    if (digits == 0 && !hasSeparator)
        return std::nullopt;
    if (at(k) == Char{'e'} || at(k) == Char{'E'}) {
        // Skips the e and a sign if there is one. At least one digit must follow, so 5e and 5e+
        // are refused.
        k += isSign(at(k + 1)) ? 2 : 1;
        const std::size_t exponentStart = k;
        while (digit(at(k)))
            ++k;
        if (k == exponentStart)
            return std::nullopt;
    }
    // Anything left over refuses the text, which also keeps out the inf, nan and hexadecimal forms
    // strtod would accept.
    if (k != text.size())
        return std::nullopt;
    return digits;
}

// The spelling passed significandDigits with a point: strtod rounds it exactly, to an infinity
// beyond a double. A lone point reads as 0.
double roundedValue(const std::string& spelled, std::size_t digits) {
    // strtod finds no number in a lone point, so this case is answered here; "-." keeps its sign
    // as -0.0. front() is valid because a text without digits passed only by having a separator.
    if (digits == 0)
        return spelled.front() == '-' ? -0.0 : 0.0;
    return strtod_l(spelled.c_str(), nullptr, cLocale());
}

[[noreturn]] void notAFloat(const std::string& text) {
    throw Error(messages::notAFloat(text));
}

} // namespace

double strToFloat(std::u16string_view text, char16_t decimalSeparator) {
    std::u16string_view rest = text;
    while (!rest.empty() && rest.front() == u' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == u' ')
        rest.remove_suffix(1);
    const auto digits = significandDigits(rest, decimalSeparator);
    // The error quotes the text as typed, with its outer spaces.
    if (!digits)
        notAFloat(toUtf8(text));
    // What passed holds only ASCII and the separator.
    std::string spelled;
    // With a comma as separator, "1,5" becomes "1.5" for strtod_l, while "1.5" was already refused
    // above.
    for (char16_t c : rest)
        spelled += c == decimalSeparator ? '.' : static_cast<char>(c);
    const double value = roundedValue(spelled, *digits);
    if (std::isinf(value))
        throw Error(kOverflow);
    return value;
}

std::optional<double> readDouble(std::string_view text) {
    const std::string_view number = withoutBlanks(text);
    const auto digits = significandDigits(number, '.');
    if (!digits)
        return std::nullopt;
    // The copy gives strtod_l the terminating zero a string_view may lack. A number beyond a
    // double comes back as an infinity, which the caller must test for, as readFloatArgument does.
    return roundedValue(std::string(number), *digits);
}

double readFloatArgument(std::string_view text) {
    const std::optional<double> value = readDouble(text);
    if (!value)
        notAFloat(std::string(text));
    if (std::isinf(*value))
        throw Error(kOverflow);
    return *value;
}

std::string_view withoutBlanks(std::string_view text) {
    const auto isBlank = [](char c) {
        // Without the cast, a signed char would never equal 0x85 or 0xa0.
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= '\t' && byte <= '\r') || byte == ' ' || byte == 0x85 || byte == 0xa0;
    };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string shortestText(double value) {
    char digits[32];
    // to_chars writes the fewest digits that read back as the same double, with a point in any
    // locale. That takes at most 24 characters, so the buffer cannot run out.
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string viewText(const View& view) {
    return shortestText(view.xmin) + "," + shortestText(view.xmax) + "," + shortestText(view.ymin) +
           "," + shortestText(view.ymax);
}

std::u16string fromLatin1(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    // Latin-1 bytes equal their code points. The cast stops a signed char from extending its sign:
    // 0xe9 must become U+00E9, not U+FFE9.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        text[k] = static_cast<unsigned char>(bytes[k]);
    return text;
}

std::string toUtf8(std::u16string_view text) {
    std::string utf8;
    for (std::size_t k = 0; k < text.size(); ++k) {
        char32_t c = text[k];
        const bool high = c >= 0xd800 && c < 0xdc00;
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives U+1F600. A half
        // without its partner becomes U+FFFD, as UTF-8 has no form for it.
        if (high && k + 1 < text.size() && text[k + 1] >= 0xdc00 && text[k + 1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (text[++k] - 0xdc00);
        else if (c >= 0xd800 && c < 0xe000)
            c = 0xfffd;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
            continue;
        }
        // The number of bytes after the lead, each carrying six bits. U+00D7 has one: the lead is
        // 0xc0 | 3 and the tail 0x80 | 0x17, giving C3 97.
        const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        constexpr unsigned char kLead[] = {0, 0xc0, 0xe0, 0xf0};
        utf8 += static_cast<char>(kLead[tail] | (c >> 6 * tail));
        for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
            utf8 += static_cast<char>(0x80 | ((c >> shift) & 0x3f));
    }
    return utf8;
}

char16_t decimalSeparator() {
    return separatorStorage();
}

void setDecimalSeparator(char16_t separator) {
    separatorStorage() = separator;
}

// The parts are views into text, which must outlive them. Empty parts are kept: "a,,b" gives
// three, "a," gives two, and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // When no separator is left, end is npos and the length is huge; substr cuts it to what
        // remains.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace fractal
