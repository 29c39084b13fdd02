#pragma once

#include <QString>

namespace NS_service {

/// An xs:decimal value that keeps the text exactly as it was received or set.
/// An empty text means "no decimal" (the value of an element that was absent).
class TXSDecimal
{
public:
    TXSDecimal() = default;
    explicit TXSDecimal(QString text) : m_text(std::move(text)) {}

    /// Plain decimal text of a double, never an exponent (xs:decimal has none): the fewest digits that read
    /// back to the same value, with "." whatever the locale ("10.5", "100000", "0.00001"). Empty (no decimal)
    /// for NaN and infinity, which have no decimal text.
    static TXSDecimal fromDouble(double value);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    /// The value as a double; 0 when empty or unreadable.
    double toDouble(bool *ok = nullptr) const;

    bool operator==(const TXSDecimal &) const = default;

private:
    QString m_text;
};

} // namespace NS_service
