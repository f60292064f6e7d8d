#include "pdf/finishing/OptimizePdf.h"

#include "pdf/finishing/PdfVersionRewrite.h"
#include "platform/pdf/QpdfDocument.h"

namespace qrvn {

QString OptimizePDF(const QString& source, const QString& version, const QString& password,
                    const QString& level, const QString& destination)
{
    QString message;
    const auto document =
        platform::QpdfDocument::open(source, password.trimmed(), nullptr, &message);
    if (!document)
        return message;
    const QString header =
        version.startsWith(QStringLiteral("1.7.")) ? QStringLiteral("1.7") : version;

    platform::QpdfWriteOptions options;
    options.preserveEncryption = true;
    options.objectStreams = header.compare(QStringLiteral("1.5")) >= 0;
    options.recompressFlate = true;
    bool numeric = false;
    const int flateLevel = level.trimmed().toInt(&numeric);
    options.compressionLevel = numeric ? flateLevel : 0;
    options.linearize = true;
    options.newlineBeforeEndstream = true;
    if (document->write(destination, options) != platform::QpdfError::None)
        return document->errorString();
    if (!perlpdfversionoptimize(destination, 0, header))
        return destination + QStringLiteral(": the PDF version could not be written");
    return {};
}

}  // namespace qrvn
