/*
 * Splits a value text into its numbers and a skeleton, then compares two splits. They have the
 * same shape when the number counts match and the skeletons match, or when the given text has no
 * unit and matches the shown unitless form. Numbers that are also equal within 1e-9 make the same
 * spelling.
 */
#include "modules/KnobSpelling.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qor::modules {

Spelling spellingOf(const std::string& text)
{
    Spelling s;
    const char* p = text.c_str();
    while (*p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A sign counts only before a digit, so a lone "-" stays in the skeleton.
        const bool sign = (c == '+' || c == '-') && std::isdigit(static_cast<unsigned char>(p[1]));
        if (std::isdigit(c) || sign) {
            char* end = nullptr;
            s.numbers.push_back(std::strtod(p, &end));
            s.skeleton += '#';
            p = end;
            continue;
        }
        if (!std::isspace(c)) s.skeleton += char(std::tolower(c));
        ++p;
    }
    // A unit is what follows the last number when it holds no separator of numbers.
    const size_t last = s.skeleton.rfind('#');
    s.unitless = s.skeleton;
    if (last != std::string::npos && last + 1 < s.skeleton.size()) {
        const std::string tail = s.skeleton.substr(last + 1);
        // "3 dB" gives "#db" with unitless "#", while "4 : 1" ends in '#' and keeps "#:#".
        if (tail.find(':') == std::string::npos) s.unitless = s.skeleton.substr(0, last + 1);
    }
    return s;
}

bool sameShape(const Spelling& given, const Spelling& shown)
{
    if (given.numbers.size() != shown.numbers.size()) return false;
    // Given "3" (skeleton "#") matches shown "3 dB" through its unitless "#", but given "3 dB"
    // never matches shown "3".
    return given.skeleton == shown.skeleton || (given.skeleton == given.unitless && given.skeleton == shown.unitless);
}

bool sameSpelling(const Spelling& given, const Spelling& shown)
{
    if (!sameShape(given, shown)) return false;
    for (size_t i = 0; i < given.numbers.size(); ++i)
        if (std::fabs(given.numbers[i] - shown.numbers[i]) > 1e-9) return false;
    return true;
}

} // namespace qor::modules
