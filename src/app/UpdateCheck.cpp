/*
 * Decides what a fetched version file means and supplies the addresses and texts around that
 * decision. evaluate trims the reply, cuts the local version, validates both and only then
 * compares them. A failure before the comparison returns the default Result, whose outcome is
 * Unreachable.
 */
#include "app/UpdateCheck.h"

#include <QRegularExpression>
#include <QStringList>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// The maker's update server; the paths below it are fixed.
const QString Server = u"https://updates.quorvane.app"_s;

}  // namespace

QUrl UpdateCheck::versionFileUrl()
{
    return QUrl(Server + u"/ver/quorvane.txt"_s);
}

QUrl UpdateCheck::downloadUrl(bool arm)
{
    return QUrl(Server + (arm ? u"/download/quorvane-arm64.dmg"_s : u"/download/quorvane.dmg"_s));
}

QString UpdateCheck::cutVersion(const QString& version)
{
    QString out;
    int dots = 0;
    for (QChar c : version) {
        if (c == u'.')
            ++dots;
        if (dots >= 3)
            break;
        out += c;
    }
    return out;
}

bool UpdateCheck::isVersionText(const QString& text)
{
    static const QRegularExpression version(u"^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"_s);
    return version.match(text).hasMatch();
}

int UpdateCheck::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    // The longer list sets the number of rounds, so 5.1 and 5.1.0 come out equal.
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateCheck::Result UpdateCheck::evaluate(const QString& localVersion,
                                          const platform::FetchReply& reply)
{
    if (!reply.ok || reply.status != 200)
        return {};
    const QString published = QString::fromUtf8(reply.body).trimmed();
    const QString local = cutVersion(localVersion);
    if (!isVersionText(published) || !isVersionText(local))
        return {};
    // A published version older than the local one also counts as up to date.
    if (compareVersions(published, local) <= 0)
        return {Outcome::UpToDate, {}};
    return {Outcome::Newer, published};
}

QString UpdateCheck::unreachableMessage()
{
    return u"Our Update Server cannot be reached at the moment. Please try again later"_s;
}

QString UpdateCheck::upToDateMessage()
{
    return u"You are currently up to date"_s;
}

QString UpdateCheck::offerQuestion(const QString& version)
{
    return u"There is an Updated Version %1 available. Do You Want to Download It Now ?"_s.arg(
        version);
}

}  // namespace qrvn
