#pragma once

#include <QString>

namespace sim {

/// The pinyin initials of Chinese text ("中国" -> "ZG"). The first-level characters of the national
/// character set are ordered by pinyin, so the GBK code of such a character tells its initial by the
/// range it falls in. Other characters (letters, digits, rarer characters) are kept as they are.
class PinyinInitials
{
public:
    static QString of(const QString &text);
    /// The upper-case initial of one character; a null QChar when it is no first-level character.
    static QChar initial(QChar c);
};

} // namespace sim
