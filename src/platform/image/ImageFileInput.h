#pragma once

#include "platform/image/ImageFormatSniffer.h"
#include "platform/image/ImageReadError.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <type_traits>

namespace qrvn::platform {

// The steps the JPEG and PNG readers take alike around their decoders: opening the file,
// telling from the first bytes whether they are of the reader's format, and the texts for
// refusing a picture. `Result` is a reader's ImageReadResult (JpegReadResult,
// PngReadResult). Reentrant; any thread.
class ImageFileInput
{
public:
    // Opens `path` read-only and returns `decode(file)`; a file that cannot be opened gives
    // CannotOpen with Qt's reason, and `decode` is not called.
    template <typename Decode> static auto decodeFile(const QString& path, Decode&& decode)
    {
        using Result = std::invoke_result_t<Decode&, QIODevice&>;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Result result;
            result.error = ImageReadError::CannotOpen;
            result.message = file.errorString();
            return result;
        }
        return decode(file);
    }

    // Looks at the first bytes of `device` without consuming them. True when they are of
    // the `expected` format. Otherwise false with `result` failed: EmptyFile or CannotOpen
    // when there is nothing to read, WrongFormat with result.detectedFormat telling what
    // the bytes hold.
    template <typename Result>
    static bool checkFormat(QIODevice& device, ImageFormatSniffer::Format expected, Result& result)
    {
        result.error = formatError(device, expected, result.detectedFormat, result.message);
        return result.ok();
    }

    // `result` with the error and message set and no picture.
    template <typename Result>
    static Result fail(Result result, ImageReadError error, const QString& message)
    {
        result.error = error;
        result.message = message;
        result.image = QImage();
        return result;
    }

    // The reasons for refusing a picture of width x height pixels (TooLarge): over the
    // memory limit, or refused by the allocator.
    static QString exceedsLimitMessage(int width, int height);
    static QString cannotAllocateMessage(int width, int height);

    // Stores a resolution in dots per inch as the picture's dots per metre.
    static void setDotsPerInch(QImage& image, double xDpi, double yDpi);

private:
    // checkFormat() without a result: the error, with `message` set when there is one;
    // `detected` is set once there were bytes to look at.
    static ImageReadError formatError(QIODevice& device, ImageFormatSniffer::Format expected,
                                      ImageFormatSniffer::Format& detected, QString& message);
};

}  // namespace qrvn::platform
