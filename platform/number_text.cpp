#include "platform/number_text.h"

#include "engine/error.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace fractal {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c) {
    if (isDigit(c))
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

std::optional<int> readHex(QStringView digits) {
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

std::optional<int> readDecimal(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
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
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

QChar& separatorStorage() {
    static QChar separator = QLocale::system().decimalPoint().at(0);
    return separator;
}

} // namespace

std::optional<int> strToInt(QStringView text) {
    while (!text.isEmpty() && text[0] == u' ')
        text = text.mid(1);
    if (text.startsWith(u'$') || text.startsWith(u'x', Qt::CaseInsensitive))
        return readHex(text.mid(1));
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        return readHex(text.mid(2));
    return readDecimal(text);
}

double strToFloat(const QString& text, QChar decimalSeparator) {
    QStringView rest(text);
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.mid(1);
    while (!rest.isEmpty() && rest.back() == u' ')
        rest.chop(1);

    // Check the shape here; strtod then rounds the C-locale spelling exactly.
    const auto at = [&](qsizetype k) { return k < rest.size() ? rest[k] : QChar(); };
    const auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };
    qsizetype k = isSign(at(0)) ? 1 : 0;
    qsizetype digits = 0;
    for (; isDigit(at(k)); ++k)
        ++digits;
    const bool separator = at(k) == decimalSeparator;
    if (separator)
        ++k;
    for (; isDigit(at(k)); ++k)
        ++digits;
    bool valid = digits > 0 || separator;
    if (valid && (at(k) == u'e' || at(k) == u'E')) {
        k += isSign(at(k + 1)) ? 2 : 1;
        const qsizetype exponentStart = k;
        while (isDigit(at(k)))
            ++k;
        valid = k > exponentStart;
    }
    if (!valid || k != rest.size())
        throw Error("'" + text.toStdString() + "' is not a valid floating point value");
    if (digits == 0)
        return rest.front() == u'-' ? -0.0 : 0.0; // a lone separator

    const std::string spelled = rest.toString().replace(decimalSeparator, u'.').toStdString();
    const double value = strtod_l(spelled.c_str(), nullptr, cLocale());
    if (std::isinf(value))
        throw Error(kOverflow);
    return value;
}

std::optional<double> readDouble(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size() || error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone there; strtod gives the infinity or the zero.
        return strtod_l(std::string(text).c_str(), nullptr, cLocale());
    }
    return value;
}

std::string shortestText(double value) {
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string viewText(const View& view) {
    return shortestText(view.xmin) + "," + shortestText(view.xmax) + "," + shortestText(view.ymin) +
           "," + shortestText(view.ymax);
}

QChar decimalSeparator() {
    return separatorStorage();
}

void setDecimalSeparator(QChar separator) {
    separatorStorage() = separator;
}

} // namespace fractal
