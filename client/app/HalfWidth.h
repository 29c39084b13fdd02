#pragma once

#include <QString>

namespace Option {

/// Full-width ASCII forms (U+FF01..U+FF5E) become their ASCII characters and the ideographic space
/// becomes a space, so numbers typed with a Chinese input method read as numbers. Everything else,
/// Chinese punctuation included, is kept.
QString ToHalfWidth(const QString &text);

} // namespace Option
