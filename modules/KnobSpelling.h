// How a typed value text is held against the texts a knob shows: "4:1", "4 : 1" and
// "4.0 : 1" are one ratio; "+3 dB", "3dB" and "  3 dB" one level; the unit may be left
// out ("3" for "3 dB") and letters may be in either case.
#pragma once

#include <string>
#include <vector>

namespace qor::modules {

struct Spelling {
    std::vector<double> numbers;  // every number in the text, in order
    std::string skeleton;         // the rest, without blanks, lower case, '#' where a number stood
    std::string unitless;         // the skeleton without a trailing unit ("#:#" of "#:#"; "#" of "#db")
};

Spelling spellingOf(const std::string& text);

// True when given names the same value as shown (shown: a text the knob displays).
bool sameSpelling(const Spelling& given, const Spelling& shown);

// True when given has the shape of shown (the same words and units) with other numbers.
bool sameShape(const Spelling& given, const Spelling& shown);

} // namespace qor::modules
