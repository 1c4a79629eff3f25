// feature_value.cpp - feature values checked by type, and read back.
#include "tools/zikhost/host/feature_value.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/feature_types.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/host/text_table.h"

namespace zikhost {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Decimal or 0x hex, with an optional sign, nothing else around it; false when it is no such
// number or does not fit 64 signed bits.
bool ParseInteger(const std::string& text, int64_t& value) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    unsigned base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    // Catches an empty text, a lone sign and a bare "0x", which would otherwise come out as 0.
    if (at >= text.size()) return false;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const int c = std::tolower(static_cast<unsigned char>(text[at]));
        // A character that is no digit of the base gets the value of the base itself, so the next
        // test refuses it: "f" in a decimal number becomes 10 and fails.
        const unsigned digit = std::isdigit(c)                        ? static_cast<unsigned>(c - '0')
                               : (base == 16 && c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
                                                                      : base;
        if (digit >= base) return false;
        // Tested before multiplying, since the unsigned product would wrap silently. In base 10,
        // 1844674407370955161 may still take a 5, which gives the 64-bit maximum, but not a 6.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // The negative side reaches one further: -9223372036854775808 is accepted, 9223372036854775808
    // is not.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return false;
    // Negated while still unsigned, because 2^63 has no positive signed counterpart: a magnitude
    // of 1 wraps to 2^64 - 1, which converts to -1.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseFloat(const std::string& text, double& value) {
    // strtod would skip leading spaces, so they are refused here; the test of end below refuses
    // anything after the number, as in "1.5x".
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // ERANGE refuses numbers beyond a double's range such as 1e999; isfinite refuses "inf" and
    // "nan", which strtod accepts.
    return end && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

// 0/1/true/false in any case; false when it is none of them.
bool ParseBoolean(const std::string& text, bool& value) {
    const std::string lower = Lower(text);
    if (lower == "1" || lower == "true")
        value = true;
    else if (lower == "0" || lower == "false")
        value = false;
    else
        return false;
    return true;
}

[[noreturn]] void Malformed(const std::string& name, const std::string& value, const std::string& expected) {
    throw UsageError("\"" + value + "\" is not a value for " + name + ", which takes " + expected +
                     "; nothing was written");
}

}  // namespace

std::string ValueForWrite(const std::string& name, uint32_t type, const std::string& value) {
    switch (type) {
        case kHostFeatureInt: {
            int64_t number = 0;
            if (!ParseInteger(value, number)) Malformed(name, value, "a whole number (decimal, or hex with 0x)");
            // Written in plain decimal whatever was typed: "0x10" becomes "16" and "+5" becomes
            // "5". TookAsAsked relies on this when it parses the text in base 10.
            return std::to_string(number);
        }
        case kHostFeatureFloat: {
            double number = 0;
            if (!ParseFloat(value, number)) Malformed(name, value, "a number");
            char text[64];
            // Seventeen significant digits are enough to bring back the same double, so the write
            // loses nothing: 0.1 goes out as 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", number);
            return text;
        }
        case kHostFeatureBool: {
            bool flag = false;
            if (!ParseBoolean(value, flag)) Malformed(name, value, "0, 1, true or false");
            return flag ? "True" : "False";
        }
        case kHostFeatureEnum:
        case kHostFeatureString: return value;
        case kHostFeatureCommand:
            throw UsageError(name + " is a command and takes no value: run it with \"zikhost exec\"");
        default: throw UsageError(name + " is of a type the adapter cannot write; nothing was written");
    }
}

bool TookAsAsked(uint32_t type, const std::string& written, const std::string& readBack) {
    switch (type) {
        case kHostFeatureInt: {
            // The adapter reads integers back unsigned: -1 is 18446744073709551615.
            char* end = nullptr;
            const uint64_t bits = std::strtoull(readBack.c_str(), &end, 10);
            // Both sides are compared as signed 64-bit values: 18446744073709551615 read back
            // converts to -1 and matches a written "-1".
            return end && *end == '\0' && static_cast<int64_t>(bits) == std::strtoll(written.c_str(), nullptr, 10);
        }
        case kHostFeatureFloat: {
            // Read back with six decimals: equal as far as those show.
            const double asked = std::strtod(written.c_str(), nullptr);
            char* end = nullptr;
            const double took = std::strtod(readBack.c_str(), &end);
            // 5e-7 is half of the sixth decimal: 0.1234567 read back as 0.123457 differs by 3e-7
            // and matches, while 0.123458 does not. The relative part allows for rounding in large
            // values and adds 0.001 at 1e9.
            return end && *end == '\0' && std::fabs(took - asked) <= 5e-7 + 1e-12 * std::fabs(asked);
        }
        default: return readBack == written;
    }
}

PreparedWrite PrepareWrite(const ChannelFeatures& features, const std::string& name, const std::string& value) {
    PreparedWrite write;
    write.name = name;
    write.asked = value;
    write.type = features.Type(name);
    // Throws for an unsuitable value, so a PreparedWrite that is returned has passed its type
    // check. Enumeration entries are the exception and still need CheckEntry.
    write.text = ValueForWrite(name, write.type, value);
    return write;
}

void CheckEntry(const ChannelFeatures& features, const PreparedWrite& write) {
    if (write.type != kHostFeatureEnum) return;
    std::string current;
    // Called only to get the camera opened before its entries are listed; the value and the
    // outcome are not used.
    features.Read(write.name, current);
    const std::vector<std::string> entries = features.Entries(write.name);
    // The match is exact, including upper and lower case.
    if (std::find(entries.begin(), entries.end(), write.asked) == entries.end())
        Malformed(write.name, write.asked, entries.empty() ? "no entry now" : "one of its entries " + Joined(entries));
}

WriteResult ApplyWrite(const ChannelFeatures& features, const PreparedWrite& write) {
    try {
        features.Write(write.name, write.text);
    } catch (const AdapterFailure& failure) {
        // The adapter tells a host no range, increment or unit; the value the camera still holds
        // after refusing a number is the one allowed value zikhost can name.
        std::string held;
        // The original error goes on unchanged unless the feature is a number, is readable and
        // could be read just now; only then is there a held value to add.
        if ((write.type != kHostFeatureInt && write.type != kHostFeatureFloat) || !features.Readable(write.name) ||
            !features.Read(write.name, held).Succeeded())
            throw;
        throw AdapterFailure(std::string(failure.what()) + "; " + write.name + " still holds " + held +
                             " (the adapter tells no range or increment)");
    }
    WriteResult result;
    result.readable = features.Readable(write.name);
    // Without read access there is nothing to compare, so took stays empty and no warning is
    // given.
    if (!result.readable) return result;
    result.took = features.ReadValue(write.name);
    // Compared with the text that was written, not the one typed: "0x10" goes out as "16", and
    // "16" read back is no mismatch. The warning quotes what the user typed.
    if (!TookAsAsked(write.type, write.text, result.took))
        Warn(write.name + ": the camera took " + result.took + ", not " + write.asked + " as asked");
    return result;
}

}  // namespace zikhost
