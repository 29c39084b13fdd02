/*
 * Implements a counter-based generator: each next() advances the state by a fixed increment and
 * returns the mixed state, so the n-th value of a stream depends only on the key and n. key()
 * folds several inputs into one seed, and textKey() hashes text the same way in every process.
 * normal() turns a single draw into a standard normal value by inverting the normal distribution.
 */
#include "SeededRandom.h"

#include <cmath>

namespace sim {

namespace {
constexpr quint64 Golden = 0x9E3779B97F4A7C15ULL;
}

quint64 SeededRandom::mix(quint64 value)
{
    // The splitmix64 finaliser.
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

quint64 SeededRandom::key(std::initializer_list<quint64> parts)
{
    quint64 folded = Golden;
    for (const quint64 part : parts) {
        // Each part is mixed on its own and combined with shifted copies of the running value, so
        // the result depends on the order of the parts as well as their values.
        folded = mix(folded ^ (mix(part + Golden) + (folded << 6) + (folded >> 2)));
    }
    return folded;
}

quint64 SeededRandom::textKey(const QString &text)
{
    quint64 hash = 0xCBF29CE484222325ULL; // FNV-1a
    for (const QChar c : text) {
        // The hash runs over UTF-16 code units, so the same QString gives the same key on every
        // platform and run; the final mix() spreads the bits.
        hash = (hash ^ c.unicode()) * 0x100000001B3ULL;
    }
    return mix(hash);
}

quint64 SeededRandom::next()
{
    // Because the state is just a counter, the stream needs no stored history: a key and a count
    // of draws fix every value.
    m_state += Golden;
    return mix(m_state);
}

double SeededRandom::normal()
{
    // Inverse normal CDF by rational approximation (relative error about 1e-9): one draw per value, and the
    // logarithm only in the outer 5%. Box-Muller's log and cos per value dominated the quote time.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549671348402504e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double Tail = 0.02425;
    // The top 53 bits plus one half give a value strictly between 0 and 1, so log() below never
    // receives 0 and both tails stay finite.
    const double p = (double(next() >> 11) + 0.5) * 0x1.0p-53; // strictly inside (0, 1)
    if (p >= Tail && p <= 1 - Tail) {
        const double q = p - 0.5;
        const double r = q * q;
        return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
               (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    // In the tails the rational function is taken in q = sqrt(-2 ln p). The upper tail reuses the
    // lower tail's formula on 1 - p and flips the sign, by the symmetry of the normal
    // distribution.
    const double q = std::sqrt(-2 * std::log(p < Tail ? p : 1 - p));
    const double x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
                     ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    return p < Tail ? x : -x;
}

} // namespace sim
