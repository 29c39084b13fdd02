#pragma once

#include <QByteArray>

namespace sim {

/// Writes a truecolour PNG file (8 bits per channel, no alpha) from raw pixels, with the zlib that Qt
/// carries; enough for the pictures the server draws itself.
class PngEncoder
{
public:
    /// `rgb` holds width * height * 3 bytes, rows top to bottom. An empty array when the sizes disagree.
    static QByteArray encodeRgb(int width, int height, const QByteArray &rgb);
    static quint32 crc32(const QByteArray &data);
};

} // namespace sim
