/*
 * Checks that a device holds the expected picture format before a decoder sees it, and builds the
 * refusal texts and resolution values that go with a decoded picture.
 */
#include "platform/image/ImageFileInput.h"

#include <QByteArray>
#include <QIODevice>

namespace qrvn::platform {

ImageReadError ImageFileInput::formatError(QIODevice& device, ImageFormatSniffer::Format expected,
                                           ImageFormatSniffer::Format& detected, QString& message)
{
    // Peeking leaves the position unchanged, so the decoder still starts at the signature. 1024
    // bytes is as far as detect() searches for a PDF header.
    const QByteArray head = device.peek(1024);
    if (head.isEmpty()) {
        // No bytes at the end of the device means an empty file; no bytes before the end means
        // that reading failed.
        if (device.atEnd()) {
            message = QStringLiteral("the file is empty");
            return ImageReadError::EmptyFile;
        }
        message = QStringLiteral("the file cannot be read");
        return ImageReadError::CannotOpen;
    }
    detected = ImageFormatSniffer::detect(head);
    if (detected == expected)
        return ImageReadError::None;
    const QString what = detected == ImageFormatSniffer::Format::Unknown
                             ? QStringLiteral("no known picture format")
                             : ImageFormatSniffer::name(detected) + QStringLiteral(" data");
    message = QStringLiteral("not a ") + ImageFormatSniffer::name(expected) +
              QStringLiteral(" file: it holds ") + what;
    return ImageReadError::WrongFormat;
}

QString ImageFileInput::exceedsLimitMessage(int width, int height)
{
    return QStringLiteral("%1 x %2 pixels exceed the memory limit").arg(width).arg(height);
}

QString ImageFileInput::cannotAllocateMessage(int width, int height)
{
    return QStringLiteral("cannot allocate %1 x %2 pixels").arg(width).arg(height);
}

void ImageFileInput::setDotsPerInch(QImage& image, double xDpi, double yDpi)
{
    // An inch is 0.0254 m, so 300 dpi gives 11811.02, stored as 11811. QImage keeps whole numbers,
    // so converting back gives a value slightly off.
    image.setDotsPerMeterX(qRound(xDpi / 0.0254));
    image.setDotsPerMeterY(qRound(yDpi / 0.0254));
}

}  // namespace qrvn::platform
