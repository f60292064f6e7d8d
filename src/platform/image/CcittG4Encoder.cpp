/*
 * Turns a 1-bit picture into a single group 4 strip held in memory. The picture is brought to
 * most-significant-bit-first rows, each row is copied with its darker colour as 1 bits, and
 * G4StripCoder codes it between beginStrip() and endStrip(). Failures return std::nullopt through
 * one helper that also fills the error text.
 */
#include "platform/image/CcittG4Encoder.h"

#include "platform/image/G4StripCoder.h"

#include <new>
#include <vector>

namespace qrvn::platform {

std::optional<QByteArray> CcittG4Encoder::encode(const QImage& picture, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (picture.format() != QImage::Format_Mono && picture.format() != QImage::Format_MonoLSB)
        return fail(QStringLiteral("not a 1-bit picture"));
    // Format_MonoLSB has its bits reversed within each byte, while the coder reads the leftmost
    // pixel from the top bit.
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    if (mono.isNull() || mono.width() < 1 || mono.height() < 1)
        return fail(QStringLiteral("the picture has no pixels"));
    // Min-is-white: 1 bits are black.
    const bool oneIsBlack = mono.colorCount() < 2 || qGray(mono.color(1)) <= qGray(mono.color(0));

    // One strip of the whole picture: the very block libtiff codes for it.
    const int rowBytes = (mono.width() + 7) / 8;
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    try {
        G4StripCoder coder(mono.width());
        coder.beginStrip();
        for (int y = 0; y < mono.height(); ++y) {
            const uchar* bits = mono.constScanLine(y);
            // Inverting also flips the padding bits after the last pixel, which is harmless
            // because the coder ignores bits past the width.
            for (int i = 0; i < rowBytes; ++i)
                row[size_t(i)] = oneIsBlack ? bits[i] : uchar(~bits[i]);
            coder.add(row.data());
        }
        coder.endStrip();
        return QByteArray(reinterpret_cast<const char*>(coder.data()), qsizetype(coder.size()));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("cannot encode the picture: out of memory"));
    }
}

}  // namespace qrvn::platform
