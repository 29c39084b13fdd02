#pragma once

#include <QString>

#include <initializer_list>

namespace sim {

/// Counter-based random numbers: a key made of the inputs (seed, stock, day, minute...) fully determines the
/// stream, so any quote can be recomputed alone, in any order, on any thread. Not for cryptography.
class SeededRandom
{
public:
    explicit SeededRandom(quint64 key) : m_state(key) {}

    /// Folds the parts into one well-mixed key; order matters.
    static quint64 key(std::initializer_list<quint64> parts);
    /// A hash of the text that is the same in every process (qHash is seeded per process).
    static quint64 textKey(const QString &text);
    static quint64 mix(quint64 value);
    /// Maps 64 random bits to [0, 1).
    static double unit(quint64 bits) { return double(bits >> 11) * 0x1.0p-53; }

    quint64 next();
    double uniform() { return unit(next()); }
    /// Standard normal.
    double normal();

private:
    quint64 m_state;
};

} // namespace sim
