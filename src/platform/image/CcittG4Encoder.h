#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace qrvn::platform {

// Encodes 1-bit pictures as CCITT group 4 data (T.6, as TIFF and PDF store it: one block of
// `height` rows of `width` pixels, most significant bit first, no end-of-block code
// required), by G4StripCoder as one strip (libtiff's bytes); nothing is written to disk. The coded
// black runs are the darker of the picture's two colours, so PDF's CCITT filter shows the
// picture as it is with its default parameters. Reentrant; any thread.
class CcittG4Encoder
{
public:
    // `picture` in Format_Mono or Format_MonoLSB. std::nullopt, with *error set when given,
    // for another format or when the encoder fails.
    static std::optional<QByteArray> encode(const QImage& picture, QString* error = nullptr);
};

}  // namespace qrvn::platform
