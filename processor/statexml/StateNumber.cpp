#include "StateXml.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace kelm::statexml
{

// Follows JUCE's CharacterFunctions::readDoubleValue step by step, so that every number JUCE
// reads reads the same: the significant digits and the exponent go into a short buffer that
// strtod reads in the C locale. Only the exponent is summed without overflow.
double readNumber (std::string_view text)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr int maxSignificantDigits = 18;

    const auto n = text.size();
    std::size_t i = 0;
    const auto at = [&] (std::size_t k) { return k < n ? text[k] : '\0'; };
    const auto isDigit = [&] (std::size_t k) { return at (k) >= '0' && at (k) <= '9'; };
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };

    while (at (i) == ' ' || (at (i) >= '\t' && at (i) <= '\r'))
        ++i;

    // '-', up to 18 digits, '.', 'e', '-', three digits and the terminating zero.
    char buffer[maxSignificantDigits + 7 + 1] = {};
    std::size_t w = 0;
    bool negative = false;

    if (at (i) == '-')
    {
        negative = true;
        buffer[w++] = '-';
        ++i;
    }
    else if (at (i) == '+')
    {
        ++i;
    }

    if (lower (at (i)) == 'n')
        return lower (at (i + 1)) == 'a' && lower (at (i + 2)) == 'n' ? std::numeric_limits<double>::quiet_NaN() : 0.0;

    if (lower (at (i)) == 'i')
        return lower (at (i + 1)) == 'n' && lower (at (i + 2)) == 'f' ? (negative ? -inf : inf) : 0.0;

    int significantDigits = 0;
    std::int64_t extraExponent = 0;
    bool pointFound = false, leadingZeros = false;

    for (;; ++i)
    {
        if (isDigit (i))
        {
            const char digit = at (i);

            if (pointFound)
            {
                if (significantDigits >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (significantDigits >= maxSignificantDigits)
                {
                    ++extraExponent;
                    continue;
                }

                if (significantDigits == 0 && digit == '0')
                {
                    leadingZeros = true;
                    continue;
                }
            }

            buffer[w++] = digit;
            ++significantDigits;
        }
        else if (! pointFound && at (i) == '.')
        {
            buffer[w++] = '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && significantDigits == 0)
        return 0.0;

    const auto writeExponent = [&] (std::int64_t e) {
        buffer[w++] = 'e';

        if (e < 0)
        {
            buffer[w++] = '-';
            e = -e;
        }

        buffer[w++] = static_cast<char> ('0' + e / 100);
        buffer[w++] = static_cast<char> ('0' + e / 10 % 10);
        buffer[w++] = static_cast<char> ('0' + e % 10);
    };

    if (lower (at (i)) == 'e')
    {
        auto k = i + 1;
        const bool exponentNegative = at (k) == '-';

        if (at (k) == '-' || at (k) == '+')
            ++k;

        // Held below 10^15, far past any exponent that still gives a finite non-zero double
        // together with the digits beyond the 18th, which the text's length bounds.
        constexpr std::int64_t cap = 1000000000000000;
        std::int64_t exponent = 0;

        for (; isDigit (k); ++k)
            if (exponent < cap)
                exponent = exponent * 10 + (at (k) - '0');

        exponent = extraExponent + (exponentNegative ? -exponent : exponent);

        if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
            return negative ? -0.0 : 0.0;

        if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
            return negative ? -inf : inf;

        writeExponent (exponent);
    }
    else if (extraExponent > 0)
    {
        if (extraExponent > std::numeric_limits<double>::max_exponent10 + 1)
            return negative ? -inf : inf;

        writeExponent (extraExponent);
    }

    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));

    if (cLocale != static_cast<locale_t> (nullptr))
        return strtod_l (buffer, nullptr, cLocale);

    // As strtod, a buffer without digits ("-." for "-0.") reads as zero.
    double value = 0.0;
    return std::from_chars (buffer, buffer + w, value).ec == std::errc() ? value : 0.0;
}

} // namespace kelm::statexml
