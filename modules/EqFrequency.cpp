#include "modules/EqFrequency.h"

#include <cmath>

namespace qor::editors {

int eqFrequencyFromPot(int p)
{
    int i = p * 59 / 100;
    if (i < 0) i = 0;
    if (i > 59) i = 59;
    return EqFrequencies[size_t(i)];
}

int eqPotFromFrequency(int hz)
{
    if (hz <= 0)
        return 0;  // no logarithm: left end
    const double p = 100.0 * (std::log(double(hz)) - std::log(22.0)) / (std::log(20000.0) - std::log(22.0));
    return int(p);  // truncates toward zero
}

} // namespace qor::editors
