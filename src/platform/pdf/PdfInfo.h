#pragma once

#include <QString>

#include <optional>

namespace qrvn::platform {

// The document information of a PDF (its Info dictionary), as the conversion list shows it.
struct PdfInfo
{
    QString title;
    QString subject;
    QString author;
    QString creator;
    // The Keywords entry as the document gives it: separators and blanks stay as they are.
    QString keywords;
};

// Reads the document information of the PDF at `path`, decrypting it with `password`
// (as user or owner password) when it is encrypted. Entries that are missing or not text
// read as empty. std::nullopt when the file cannot be read as a PDF or the password does
// not open it. Read with qpdf, which parses only the trailer and the entries it needs;
// nothing is printed. Safe from any thread (nothing is shared between calls).
std::optional<PdfInfo> readPdfInfo(const QString& path, const QString& password = {});

}  // namespace qrvn::platform
