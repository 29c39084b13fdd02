#pragma once

#include "InflateError.h"

#include <QString>

namespace Option {

/// The largest output InflateFile writes.
inline constexpr qint64 kInflateOutputLimit = 64 * 1024 * 1024;

/// Unpacks the single zlib stream in source into destination. False when source does not exist
/// (nothing is created then). The output goes to "<destination>.part" first and replaces destination
/// only when the whole stream was read; on any failure the .part file is removed, destination is left
/// as it was and InflateError is thrown (unreadable source, damaged or cut-off stream, bytes after the
/// stream, output over kInflateOutputLimit, destination not writable).
bool InflateFile(const QString &source, const QString &destination);

} // namespace Option
