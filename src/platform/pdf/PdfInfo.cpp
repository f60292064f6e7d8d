/*
 * Opens a PDF with qpdf, finds the Info dictionary through the trailer and copies five of its text
 * entries into a plain struct, turning an exception on the way into std::nullopt.
 */
#include "platform/pdf/PdfInfo.h"

#include <QFile>

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4  // std::shared_ptr only, no PointerHolder
#endif
#include <qpdf/QPDF.hh>

#include <exception>

namespace qrvn::platform {

namespace {

QString textEntry(QPDFObjectHandle info, const char* key)
{
    // qpdf gives a null object for a missing key, which fails the string test like any other type.
    QPDFObjectHandle value = info.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

}  // namespace

std::optional<PdfInfo> readPdfInfo(const QString& path, const QString& password)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray secret = password.toUtf8();
        pdf.processFile(QFile::encodeName(path).constData(),
                        secret.isEmpty() ? nullptr : secret.constData());
        PdfInfo result;
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        // A PDF without an Info dictionary is still readable, so it gives empty fields, not
        // std::nullopt.
        if (!info.isDictionary())
            return result;
        result.title = textEntry(info, "/Title");
        result.subject = textEntry(info, "/Subject");
        result.author = textEntry(info, "/Author");
        result.creator = textEntry(info, "/Creator");
        result.keywords = textEntry(info, "/Keywords");
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qrvn::platform
