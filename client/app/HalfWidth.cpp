#include "HalfWidth.h"

namespace Option {

QString ToHalfWidth(const QString &text)
{
    QString result = text;
    // Both ranges lie in the basic plane, so no surrogate half is ever changed.
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) {
            c = QChar(char16_t(u - 0xFEE0));
        } else if (u == 0x3000) {
            c = QChar(u' ');
        }
    }
    return result;
}

} // namespace Option
