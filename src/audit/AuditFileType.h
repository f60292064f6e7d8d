#pragma once

#include <QString>

namespace qrvn {

// The kinds of file the page-count audit tells apart, by extension alone.
enum class AuditFileType { Pdf, Png, Tiff, Jpeg, Unknown };

// By the extension of `path`, case ignored: "pdf"; "png"; "tif", "tiff"; "jpg", "jpe",
// "jpeg", "jfif"; anything else is Unknown.
AuditFileType auditFileType(const QString& path);

// The report's "File Type" text: "PDF", "PNG", "TIFF", "JPG" or "Unknown".
QString auditFileTypeText(AuditFileType type);

}  // namespace qrvn
