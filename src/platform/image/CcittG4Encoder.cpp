#include "platform/image/CcittG4Encoder.h"

#include "platform/image/TiffHandle.h"

#include <tiffio.h>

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
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    if (mono.isNull() || mono.width() < 1 || mono.height() < 1)
        return fail(QStringLiteral("the picture has no pixels"));
    // Min-is-white: 1 bits are black.
    const bool oneIsBlack = mono.colorCount() < 2 || qGray(mono.color(1)) <= qGray(mono.color(0));

    QByteArray file;
    {
        TiffHandle out;
        if (!out.openMemory(&file, "w"))
            return fail(out.errorText(QStringLiteral("cannot start the encoder")));
        TIFF* tif = out.get();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(mono.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(mono.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(mono.height()));
        const int rowBytes = (mono.width() + 7) / 8;
        std::vector<uchar> row(static_cast<size_t>(rowBytes));
        for (int y = 0; y < mono.height(); ++y) {
            const uchar* bits = mono.constScanLine(y);
            for (int i = 0; i < rowBytes; ++i)
                row[size_t(i)] = oneIsBlack ? bits[i] : uchar(~bits[i]);
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
                return fail(out.errorText(QStringLiteral("cannot encode the picture")));
        }
        if (!TIFFWriteDirectory(tif))
            return fail(out.errorText(QStringLiteral("cannot finish the encoding")));
    }
    TiffHandle in;
    if (!in.openMemory(&file, "r"))
        return fail(in.errorText(QStringLiteral("cannot read the encoding back")));
    const uint64_t bytes = TIFFGetStrileByteCount(in.get(), 0);
    QByteArray data(qsizetype(bytes), Qt::Uninitialized);
    if (bytes == 0 ||
        TIFFReadRawStrip(in.get(), 0, data.data(), tmsize_t(bytes)) != tmsize_t(bytes))
        return fail(in.errorText(QStringLiteral("cannot read the encoding back")));
    return data;
}

}  // namespace qrvn::platform
