/*
 * Checks that ToHalfWidth maps only full-width ASCII forms and the ideographic space U+3000 to
 * ASCII; U+FF00, U+FF5F, the ideographic full stop, CJK text, surrogate pairs and a null string
 * pass through unchanged.
 */
#include "HalfWidth.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ToHalfWidth, ConvertsOnlyFullWidthAsciiAndTheIdeographicSpace)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {u"１２．５０"_s, u"12.50"_s}, {u"１\u3000０"_s, u"1 0"_s},
        {u"12.5"_s, u"12.5"_s},        {u"价格"_s, u"价格"_s},
        {u"12。5"_s, u"12。5"_s},      {u"价格：１２．５元"_s, u"价格:12.5元"_s},
        {u"！～"_s, u"!~"_s},          {u"\uFF00\uFF5F"_s, u"\uFF00\uFF5F"_s},
        {u"😀１"_s, u"😀1"_s},           {QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Option::ToHalfWidth(c.input), c.expected) << c.input.toStdString();
    }
}

} // namespace
