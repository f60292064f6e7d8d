#pragma once

#include "platform/system/VersionFetcher.h"

#include <QString>
#include <QUrl>

namespace qrvn {

// The update check's decisions, without a network or a window: the fixed addresses, the
// local version as it is compared, and what a fetched reply means. A reply counts only
// when the transfer completed with status 200 and its trimmed body is a version number
// (up to four dot-separated numbers); anything else (an error page, a cut or oversized
// transfer, a time-out, text) counts as an unreachable server, so it is never offered.
// Versions compare as numbers, part by part (5.1.10 is newer than 5.1.9; a missing part
// is 0). Any thread.
class UpdateCheck
{
public:
    enum class Outcome { Unreachable, UpToDate, Newer };
    struct Result
    {
        Outcome outcome = Outcome::Unreachable;
        QString version;  // the published version, for Newer
    };

    static QUrl versionFileUrl();
    // The download page of the disk image for this machine's processor.
    static QUrl downloadUrl(bool arm);
    // The local version up to, not including, its third ".".
    static QString cutVersion(const QString& version);
    static bool isVersionText(const QString& text);
    // Negative, zero or positive as `a` is older than, the same as or newer than `b`; both
    // must be version texts.
    static int compareVersions(const QString& a, const QString& b);
    static Result evaluate(const QString& localVersion, const platform::FetchReply& reply);

    static QString unreachableMessage();
    static QString upToDateMessage();
    static QString offerQuestion(const QString& version);
};

}  // namespace qrvn
