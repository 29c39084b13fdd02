/*
 * Writes a minimal truecolour PNG. encodeRgb checks the buffer size and builds the header bytes.
 * It puts a filter byte in front of each row, deflates all the rows into one data chunk, and
 * frames every chunk with its length and a CRC from crc32.
 */
#include "PngEncoder.h"

#include <QtEndian>

#include <array>

namespace sim {

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    // The length counts only the data, while the CRC covers the type and the data together.
    return bigEndian(quint32(data.size())) + typed + bigEndian(PngEncoder::crc32(typed));
}

} // namespace

quint32 PngEncoder::crc32(const QByteArray &data)
{
    // The lookup table for the reflected CRC-32 that PNG uses, built once on the first call.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray PngEncoder::encodeRgb(int width, int height, const QByteArray &rgb)
{
    // A 2 x 1 picture needs exactly 6 bytes; any other size gives an empty array.
    if (width <= 0 || height <= 0 || rgb.size() != qsizetype(width) * height * 3) {
        return {};
    }
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header += char(8); // bits per channel
    header += char(2); // truecolour
    header += char(0); // deflate
    header += char(0); // adaptive filtering
    header += char(0); // no interlace
    QByteArray scanlines;
    // Each row gains one filter byte, hence the extra height bytes.
    scanlines.reserve(rgb.size() + height);
    for (int y = 0; y < height; ++y) {
        scanlines += char(0); // filter "none"
        scanlines += rgb.mid(qsizetype(y) * width * 3, qsizetype(width) * 3);
    }
    // qCompress puts the length in front of a plain zlib stream.
    const QByteArray zlib = qCompress(scanlines, 9).mid(4);
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return signature + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", QByteArray());
}

} // namespace sim
