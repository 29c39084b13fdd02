/*
 * Paints the login picture into a raw RGB buffer and encodes it as a PNG the first time it is
 * asked for. Canvas writes pixels and clips them to the picture. draw() paints the gradient sky,
 * the candles, the trend line and then the frame, so each later layer covers the earlier ones.
 * png() keeps the encoded bytes in a function-local static.
 */
#include "LoginLogo.h"

#include "PngEncoder.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

struct Canvas
{
    // Three bytes per pixel in rows from top to bottom, all zero at the start; this is the layout
    // encodeRgb expects.
    QByteArray rgb = QByteArray(LoginLogo::Width * LoginLogo::Height * 3, '\0');

    void set(int x, int y, int r, int g, int b)
    {
        // Clipping here lets candle wicks or the trend line run past an edge without their own
        // bounds checks.
        if (x < 0 || y < 0 || x >= LoginLogo::Width || y >= LoginLogo::Height) {
            return;
        }
        char *p = rgb.data() + (qsizetype(y) * LoginLogo::Width + x) * 3;
        p[0] = char(r);
        p[1] = char(g);
        p[2] = char(b);
    }
    // Both corners are inclusive, so fill(x, y, x, y, ...) sets a single pixel.
    void fill(int x0, int y0, int x1, int y1, int r, int g, int b)
    {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                set(x, y, r, g, b);
            }
        }
    }
};

QByteArray draw()
{
    Canvas canvas;
    // A deep blue sky lightening towards the bottom.
    for (int y = 0; y < LoginLogo::Height; ++y) {
        // shade runs from 0 on the top row to 59 on the last (59 * 60 / 60), so blue rises from
        // 110 to 169.
        const int shade = y * 60 / LoginLogo::Height;
        canvas.fill(0, y, LoginLogo::Width - 1, y, 10 + shade / 2, 40 + shade, 110 + shade);
    }
    // A row of candlesticks: a rising market with a few red (up) and green (down) days.
    const int opens[] = {38, 36, 39, 34, 35, 31, 33, 29, 30, 26, 28, 24, 25, 21, 23, 19, 20, 17, 18, 14};
    // Twenty opens give 19 candles, because each candle closes at the next entry; the last entry
    // is only ever read as a close.
    for (int i = 0; i < 19; ++i) {
        // Candles start 15 pixels apart; the last body spans x 288 to 294.
        const int x = 18 + i * 15;
        const int open = opens[i];
        const int close = opens[i + 1];
        const bool up = close < open; // smaller y is higher
        const int r = up ? 230 : 40, g = up ? 60 : 200, b = up ? 60 : 90;
        const int top = std::min(open, close), bottom = std::max(open, close);
        canvas.fill(x + 3, top - 5, x + 3, bottom + 5, r, g, b);
        // The body is at least three rows tall (top to top + 2) even when open and close differ by
        // one.
        canvas.fill(x, top, x + 6, std::max(bottom, top + 2), r, g, b);
    }
    // A golden trend line over them.
    for (int x = 10; x < LoginLogo::Width - 10; ++x) {
        const double t = double(x) / LoginLogo::Width;
        // For x = 155, t = 0.5 and y = 44 - 15 + 3 * sin(9), which is about 30.2 and rounds to 30.
        const int y = int(std::lround(44 - 30 * t + 3 * std::sin(t * 18)));
        canvas.fill(x, y, x, y + 1, 250, 200, 60);
    }
    // A frame.
    canvas.fill(0, 0, LoginLogo::Width - 1, 1, 250, 200, 60);
    canvas.fill(0, LoginLogo::Height - 2, LoginLogo::Width - 1, LoginLogo::Height - 1, 250, 200, 60);
    return PngEncoder::encodeRgb(LoginLogo::Width, LoginLogo::Height, canvas.rgb);
}

} // namespace

QString LoginLogo::fileName()
{
    return QStringLiteral("mingzhao_logo_1.png");
}

const QByteArray &LoginLogo::png()
{
    // The static is initialised once, on the first call, so draw() and the encoding run once per
    // process.
    static const QByteArray picture = draw();
    return picture;
}

} // namespace sim
