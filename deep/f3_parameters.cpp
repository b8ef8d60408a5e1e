#include "deep/f3_parameters.h"

#include "deep/deep_error.h"
#include "deep/toml_subset.h"

#include <limits>

namespace fractal {

namespace {

using Kind = TomlValue::Kind;

// A key of the formula or transform tables, and the value at which it changes nothing: false
// for a boolean, a number equal to `neutral` for a number; none for a key any value of which
// changes nothing.
struct NeutralKey {
    const char* key;
    Kind kind;
    long neutral;
    const char* asks;
    const char* only;
};

constexpr NeutralKey kNeutralKeys[] = {
    {"formula.abs_x", Kind::kBoolean, 0, kAsksFormula, kOnlyFalse},
    {"formula.abs_y", Kind::kBoolean, 0, kAsksFormula, kOnlyFalse},
    {"formula.neg_x", Kind::kBoolean, 0, kAsksFormula, kOnlyFalse},
    {"formula.neg_y", Kind::kBoolean, 0, kAsksFormula, kOnlyFalse},
    {"formula.power", Kind::kInteger, 2, kAsksPower, kOnlyPowerTwo},
    {"transform.reflect", Kind::kBoolean, 0, kAsksReflection, kOnlyFalse},
    {"transform.rotate", Kind::kFloat, 0, kAsksRotation, kOnlyZero},
    {"transform.stretch_amount", Kind::kFloat, 0, kAsksStretch, kOnlyZero},
    {"transform.exponential_map", Kind::kBoolean, 0, kAsksExponentialMap, kOnlyFalse},
};

// The tables in which every key must be one this reader knows.
constexpr std::string_view kCheckedTables[] = {"location.", "formula.", "transform."};

bool isNumber(Kind kind) {
    return kind == Kind::kInteger || kind == Kind::kFloat;
}

bool isNeutral(const TomlValue& value, const NeutralKey& key) {
    if (key.kind == Kind::kBoolean)
        return value.kind == Kind::kBoolean && value.text == "false";
    return isNumber(value.kind) && readsAs(value.text, key.neutral);
}

std::string shown(const TomlValue& value) {
    if (value.kind == Kind::kOther) // an array or inline table, whose text is not kept
        return "...";
    return value.kind == Kind::kString ? "\"" + value.text + "\"" : value.text;
}

// A key that changes what is drawn holds the value that changes nothing; any other key of the
// checked tables is one Fraktaler 3 writes and this reader takes.
void checkSupported(const TomlEntry& entry, const std::string& fileName) {
    for (const NeutralKey& key : kNeutralKeys) {
        if (entry.key != key.key)
            continue;
        if (isNeutral(entry.value, key))
            return;
        throw Error(unsupportedLine(fileName, entry.line,
                                    settingText(entry.key, " = ", shown(entry.value)), key.asks,
                                    key.only));
    }
    const bool known = entry.key == "location.real" || entry.key == "location.imag" ||
                       entry.key == "location.zoom" || entry.key == "transform.stretch_angle";
    for (const std::string_view table : kCheckedTables)
        if (!known && (entry.key + ".").starts_with(table))
            throw Error(unsupportedLine(
                fileName, entry.line, settingText(entry.key, " = ", shown(entry.value)),
                entry.key == "formula.opcodes" ? kAsksFormula : kAsksUnknown,
                entry.key == "formula.opcodes" ? kOnlyPowerTwo : kOnlyKnownKeys));
}

Decimal decimalOf(const TomlEntry& entry, const std::string& fileName) {
    if (entry.value.kind != Kind::kString)
        throw Error(parameterBadValue(fileName, entry.line, entry.key, kNotAString));
    try {
        return Decimal::parse(entry.value.text);
    } catch (const Error& error) {
        throw Error(parameterBadValue(fileName, entry.line, entry.key, error.what()));
    }
}

std::int64_t iterationsOf(const TomlEntry& entry, const std::string& fileName) {
    if (entry.value.kind != Kind::kInteger)
        throw Error(parameterBadValue(fileName, entry.line, entry.key, kNotAnInteger));
    constexpr std::int64_t kMost = kMostIterations;
    const std::string& text = entry.value.text;
    if (text.starts_with('-') && !readsAs(text, 0))
        throw Error(parameterBadValue(fileName, entry.line, entry.key, kNotACount));
    // Its digits counted first, so that a million of them are not multiplied out.
    const Decimal count = text.size() > 24 ? Decimal::parse("1e24") : Decimal::parse(text);
    if (count.rational() > mpq_class(std::to_string(kMost)))
        throw Error(parameterBadValue(fileName, entry.line, entry.key, countTooLarge(kMost)));
    return count.rational().get_num().get_si();
}

} // namespace

Location parseF3Parameters(std::string_view text, const std::string& fileName,
                           Unsupported unsupported) {
    Location location{Decimal(), Decimal(), Decimal(1), kF3DefaultIterations};
    for (const TomlEntry& entry : parseToml(text, fileName)) {
        if (unsupported == Unsupported::kRefuse)
            checkSupported(entry, fileName);
        if (entry.key == "location.real")
            location.re = decimalOf(entry, fileName);
        else if (entry.key == "location.imag")
            location.im = decimalOf(entry, fileName);
        else if (entry.key == "location.zoom")
            location.zoom = decimalOf(entry, fileName);
        else if (entry.key == "bailout.iterations")
            location.iterations = iterationsOf(entry, fileName);
        if (entry.key == "location.zoom" && location.zoom.sign() <= 0)
            throw Error(parameterBadValue(fileName, entry.line, entry.key, kNotPositive));
    }
    return location;
}

std::string f3ParametersText(const Location& location) {
    std::string text;
    text.append("location.real = \"").append(location.re.text()).append("\"\n");
    text.append("location.imag = \"").append(location.im.text()).append("\"\n");
    text.append("location.zoom = \"").append(location.zoom.text()).append("\"\n");
    if (location.iterations) {
        const std::string count = std::to_string(*location.iterations);
        text.append("bailout.iterations = ").append(count).append("\n");
        text.append("bailout.maximum_reference_iterations = ").append(count).append("\n");
    }
    return text;
}

} // namespace fractal
