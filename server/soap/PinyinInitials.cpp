/*
 * Maps Chinese characters to upper-case pinyin initials. initial() encodes a character to GBK and
 * finds which entry of an ascending table of start codes its two-byte code falls under. of()
 * applies initial() to every character and keeps any character it cannot map.
 */
#include "PinyinInitials.h"

#include "HeaderPassword.h"

#include <array>

namespace sim {

namespace {

struct Range
{
    int firstCode;
    char letter;
};

// The first GBK code of each initial; the first level ends at 0xD7F9. I, U and V start no syllable.
constexpr std::array<Range, 23> ranges{{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};
constexpr int lastFirstLevelCode = 0xD7F9;

} // namespace

QChar PinyinInitials::initial(QChar c)
{
    // ASCII never maps to an initial, and returning early here skips the encoder.
    if (c.unicode() < 0x80) {
        return {};
    }
    const QByteArray bytes = NS_service::toGbk(QString(c));
    // Only a two-byte encoding can be a first-level character; any other length gives a null
    // QChar.
    if (bytes.size() != 2) {
        return {};
    }
    const int code = (quint8(bytes[0]) << 8) | quint8(bytes[1]);
    // Codes below the first entry or past the end of the first level are not covered by the table.
    if (code < ranges.front().firstCode || code > lastFirstLevelCode) {
        return {};
    }
    char letter = ranges.front().letter;
    // The starts are ascending, so the loop keeps the letter of the last start that is not above
    // the code.
    for (const Range &range : ranges) {
        if (code < range.firstCode) {
            break;
        }
        letter = range.letter;
    }
    return QChar::fromLatin1(letter);
}

QString PinyinInitials::of(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const QChar letter = initial(c);
        result += letter.isNull() ? c : letter;
    }
    return result;
}

} // namespace sim
