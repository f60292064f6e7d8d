#include "platform/system/PreferencesFile.h"

#include "support/FileChecks.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using namespace Qt::StringLiterals;

// A preferences file of `bytes` bytes whose first line sets "imageformat" to "3".
QString writePreferences(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "[General]\nimageformat=3\n";
    const QByteArray line = "padding=" + QByteArray(1000, 'x') + '\n';
    while (text.size() + line.size() <= bytes)
        text += line;
    text += QByteArray(bytes - text.size(), '\n');
    file.write(text);
    return path;
}

// A file far larger than the program writes is not read; it is renamed to a free name
// beside it, byte for byte, and said so once. The settings then start empty and the next
// save writes a file of its own.
TEST(PreferencesFile, AFileFarLargerThanTheProgramWritesIsSetAside)
{
    const struct
    {
        const char* what;
        qint64 bytes;
        QStringList taken;  // names beside the file already
        const char* setAsideAs;
    } cases[] = {
        {"at the limit", PreferencesFile::MaximumSize, {}, nullptr},
        {"one byte over", PreferencesFile::MaximumSize + 1, {}, "Quorvane.conf.set-aside"},
        {"first free name taken",
         PreferencesFile::MaximumSize + 1,
         {u"Quorvane.conf.set-aside"_s},
         "Quorvane.conf.set-aside-2"},
        {"two names taken",
         3 * PreferencesFile::MaximumSize,
         {u"Quorvane.conf.set-aside"_s, u"Quorvane.conf.set-aside-2"_s},
         "Quorvane.conf.set-aside-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString path = writePreferences(dir.file(u"Quorvane.conf"_s), c.bytes);
        for (const QString& name : c.taken)
            test::writeFile(dir.file(name), "kept");
        const QByteArray before = test::fileBytes(path);

        PreferencesFile preferences(dir.path());
        const QString notice = preferences.takeOpeningNotice();
        if (!c.setAsideAs) {
            EXPECT_EQ(notice, QString());
            EXPECT_EQ(preferences.value(u"imageformat"_s), QVariant(u"3"_s));
            continue;
        }
        const QString aside = dir.file(QString::fromLatin1(c.setAsideAs));
        EXPECT_EQ(test::fileBytes(aside), before);
        for (const QString& name : c.taken)
            EXPECT_EQ(test::fileBytes(dir.file(name)), QByteArray("kept"));
        EXPECT_TRUE(notice.contains(path)) << notice.toStdString();
        EXPECT_TRUE(notice.contains(aside)) << notice.toStdString();
        EXPECT_EQ(preferences.takeOpeningNotice(), QString());
        EXPECT_EQ(preferences.value(u"imageformat"_s), std::nullopt);

        preferences.setValue(u"imageformat"_s, u"1"_s);
        ASSERT_TRUE(preferences.sync()) << preferences.errorString().toStdString();
        EXPECT_LT(QFileInfo(path).size(), 1000);
        EXPECT_EQ(test::fileBytes(aside), before);
        EXPECT_EQ(PreferencesFile(dir.path()).value(u"imageformat"_s), QVariant(u"1"_s));
    }
}

}  // namespace
}  // namespace qrvn::platform
