#pragma once

#include <cstdint>
#include <string>

namespace wombat {

/// A double as the platform writes it as text: the shortest digits that read back as the same
/// double; fixed notation with at least one decimal ("3.0", "0.25", "1000000000000.0") for
/// magnitudes from 1e-4 up to 2^53 and for zero, exponent form otherwise ("1e+16", "1e-05");
/// "nan", "inf" and "-inf" for the non-finite values.
std::string doubleDescription(double value);

/// A signed integer in decimal.
std::string integerDescription(std::int64_t value);

/// Appends the JSON number form of a finite double (as `doubleDescription`) to `out`.
void appendDoubleDescription(std::string& out, double value);

}  // namespace wombat
