// qrvn-run's settings keys: profiles loaded and written, the preferences folder saved at
// Start and restored.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
using test::TempDir;

// A file that cannot be opened gives the same empty array as an empty file, so two absent files
// would compare equal. A comparison of two results therefore means something only once another
// check has shown that the file was written.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in a written profile.
QString profileValue(const QString& path, const QString& key)
{
    const QString text = QString::fromUtf8(bytesOf(path));
    const QString start = key + u"=\""_s;
    // The leading space makes the key match as a whole attribute name: a search for quality must
    // not stop inside cquality="33". The value is returned as it stands in the file, with no XML
    // unescaping.
    const qsizetype at = text.indexOf(u' ' + start);
    // An absent key must differ from one written with an empty value, which comes back as an empty
    // string.
    if (at < 0)
        return u"(none)"_s;
    // Skips the space and then key=". For ` quality="64"` found at 0, start has 9 characters, so
    // from is 10, the closing quote is at 12 and mid(10, 2) gives 64.
    const qsizetype from = at + 1 + start.size();
    return text.mid(from, text.indexOf(u'"', from) - from);
}

test::RunResult run(const QJsonObject& job, const TempDir& dir)
{
    return test::runJob(job, dir.path());
}

// Two runs make the round trip. The first sets the controls and saves a profile; the second gets
// nothing but that profile and saves again, so whatever the loader drops or alters shows up as a
// difference between the two files.
TEST(SettingsRuns, AProfileWrittenAndReadBackLeavesEveryControlAsItWas)
{
    TempDir dir;
    const QString first = dir.file(u"first.vlz"_s);
    // The values mix texts, numbers, switches and numbers given as text. The caption holds
    // characters that XML must escape, and the password is there to prove that it is left out.
    const QJsonObject controls{
        {"imageformat", "Extract to Multiple Single Page JPEG"},
        {"savein", dir.path()},
        {"keepdates", true},
        {"qualityslider", 64},
        {"percentage", "42"},
        {"textcaption", "a & <b>"},
        {"textfonttype", "Times"},
        {"mtextred", 200},
        {"bblue", 7},
        {"batessuffix", "-end"},
        {"pdfcreatortag", "maker"},
        {"papersize", "A4"},
        {"showuserpassword", true},
        {"pdfuserpassword", "never written"},
        {"mergefilename", "joined"},
        {"cquality", "33"},
    };
    const test::RunResult saved = run({{"controls", controls}, {"save_profile", first}}, dir);
    ASSERT_EQ(saved.exitCode, 0) << qPrintable(saved.err);
    EXPECT_TRUE(saved.out.contains(u"message: Settings File first.vlz Saved\n"_s))
        << qPrintable(saved.out);
    EXPECT_EQ(profileValue(first, u"quality"_s), u"64"_s);
    // Typed, and followed by its slider before the save.
    EXPECT_EQ(profileValue(first, u"percentage"_s), u"42"_s);
    EXPECT_EQ(profileValue(first, u"batessuffix"_s), u"-end"_s);
    // The name was given as "joined", so the extension is added before the profile is written. The
    // byte comparison below also shows that loading "joined.pdf" does not add it a second time.
    EXPECT_EQ(profileValue(first, u"mergefilename"_s), u"joined.pdf"_s);
    // Searches for the password's text and not for its key, so it would be found under whatever
    // name it was stored.
    EXPECT_FALSE(bytesOf(first).contains("never written"));

    const QString second = dir.file(u"second.vlz"_s);
    const test::RunResult loaded = run({{"profile", first}, {"save_profile", second}}, dir);
    ASSERT_EQ(loaded.exitCode, 0) << qPrintable(loaded.err);
    // startsWith fixes the order: the profile is loaded before the new one is saved.
    EXPECT_TRUE(loaded.out.startsWith(u"message: Settings Loaded\n"
                                      "message: Settings File second.vlz Saved\n"_s))
        << qPrintable(loaded.out);
    // Comparing whole files also covers the keys not checked by name above, and needs the keys to
    // be written in the same order each time.
    EXPECT_EQ(bytesOf(second), bytesOf(first));
}

TEST(SettingsRuns, TheProfileComesBeforeTheJobsControls)
{
    TempDir dir;
    // grayscale is set here and again by the job, so its final value tells which came last;
    // keepdates is set only here and must survive. The suffix key is spelt batesuffix, with one s,
    // yet must load and be saved as batessuffix.
    const QString profile = test::writeFile(
        dir.file(u"p.vlz"_s),
        R"(<Quorvane><VL keepdates="true"/><VL grayscale="true"/><VL batesuffix="-x"/></Quorvane>)");
    const QString out = dir.file(u"out.vlz"_s);
    const test::RunResult r = run({{"profile", profile},
                                   {"controls", QJsonObject{{"grayscale", false}}},
                                   {"save_profile", out}},
                                  dir);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(profileValue(out, u"keepdates"_s), u"true"_s);
    EXPECT_EQ(profileValue(out, u"grayscale"_s), u"false"_s);
    EXPECT_EQ(profileValue(out, u"batessuffix"_s), u"-x"_s);
}

TEST(SettingsRuns, ABrokenProfileChangesNothingAndSaysSo)
{
    TempDir dir;
    // The profile of a run that loaded nothing is the baseline: after each rejected profile the
    // saved settings must equal it byte for byte.
    const QString fresh = dir.file(u"fresh.vlz"_s);
    ASSERT_EQ(run({{"save_profile", fresh}}, dir).exitCode, 0);
    // 50 << 20 is 52,428,800 spaces, far above the limit of 1024 KiB (1,048,576 bytes). A
    // well-formed profile follows them, so only the size check can turn this one down.
    QByteArray large(50 << 20, ' ');
    large += "<Quorvane><VL keepdates=\"true\"/></Quorvane>";
    // Each input would switch keepdates on if it were applied even in part. In the truncated one
    // the first element is complete, so a loader that applied settings while still reading would
    // leave a change behind.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"50 MB", large, "it is larger than 1024 KiB"},
        {"a DTD with entities",
         "<!DOCTYPE q [<!ENTITY t \"true\">]><Quorvane><VL keepdates=\"&t;\"/></Quorvane>",
         "it holds a document type declaration"},
        {"truncated", "<Quorvane><VL keepdates=\"true\"/><VL grays", "Premature end of document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString profile = test::writeFile(dir.file(u"broken.vlz"_s), c.bytes);
        const QString out = dir.file(u"out.vlz"_s);
        const test::RunResult r = run({{"profile", profile}, {"save_profile", out}}, dir);
        // A rejected profile does not fail the job: the run reports it, goes on and still writes
        // save_profile.
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_TRUE(
            r.out.startsWith(u"message: The settings profile broken.vlz was not loaded: "_s +
                             QString::fromLatin1(c.reason)))
            << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(u"No setting was changed.\n"_s));
        EXPECT_EQ(bytesOf(out), bytesOf(fresh));
    }
}

TEST(SettingsRuns, StartSavesWhatWasTypedAndTheRestoreBringsItBack)
{
    TempDir dir;
    const QString folder = dir.file(u"prefs"_s);
    // The job has no files, so the run ends with the message below, but by then the typed values
    // are already stored.
    const test::RunResult saved = run({{"settings", folder},
                                       {"controls", QJsonObject{{"quality", "91"},
                                                                {"keepdates", true},
                                                                {"textcaption", "kept"},
                                                                {"savein", dir.path()}}}},
                                      dir);
    ASSERT_EQ(saved.exitCode, 0) << qPrintable(saved.err);
    // The settings are saved before the request is checked; no password was set, so the
    // missing credential store loses nothing and is not mentioned.
    EXPECT_EQ(saved.out, u"message: There is no file to process\n"_s);
    EXPECT_TRUE(QFile::exists(folder + u"/Quorvane.conf"_s));

    const QString out = dir.file(u"restored.vlz"_s);
    // The restored controls cannot be seen from outside, so the run writes them to a profile that
    // the checks can read.
    const test::RunResult restored =
        run({{"settings", folder}, {"restore", true}, {"save_profile", out}}, dir);
    ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.err);
    EXPECT_FALSE(restored.out.contains(u"password"_s)) << qPrintable(restored.out);
    EXPECT_EQ(profileValue(out, u"quality"_s), u"91"_s);
    EXPECT_EQ(profileValue(out, u"keepdates"_s), u"true"_s);
    EXPECT_EQ(profileValue(out, u"textcaption"_s), u"kept"_s);
    // Never restored.
    EXPECT_EQ(profileValue(out, u"savein"_s), QString());
    // A stored percentage of 0 comes back as 75.
    EXPECT_EQ(profileValue(out, u"percentage"_s), u"75"_s);

    // Without "restore" the folder is only written.
    const QString plain = dir.file(u"plain.vlz"_s);
    ASSERT_EQ(run({{"settings", folder}, {"save_profile", plain}}, dir).exitCode, 0);
    // 85 is the quality of a run that restores nothing; 91 here would mean that the stored value
    // had been read.
    EXPECT_EQ(profileValue(plain, u"quality"_s), u"85"_s);
}

TEST(SettingsRuns, AProfilesOutputNamesStayInTheSaveInFolder)
{
    TempDir dir;
    const QString saveIn = dir.file(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(saveIn));
    // The profile supplies both the folder and the name. The slashes in the name become
    // underscores, so ../../escaped.tif turns into the plain file name .._.._escaped.tif inside
    // out.
    const QString profile =
        test::writeFile(dir.file(u"p.vlz"_s),
                        (u"<Quorvane><VL combinefilename=\"../../escaped.tif\"/><VL savein=\""_s +
                         saveIn + u"\"/><VL tiffcompression=\"4\"/></Quorvane>"_s)
                            .toUtf8());
    const QString input = test::makeTiff(dir.file(u"in.tif"_s));
    const test::RunResult r = test::runJob(
        {{"profile", profile},
         {"controls",
          QJsonObject{{"imageformat", "Merge All Documents to a Single Multipages TIFF"}}},
         {"files", QJsonArray{input}}},
        dir.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    QStringList written;
    // Hidden is needed because the expected name begins with a dot, which makes it a hidden file
    // on Unix. A name that kept its path would land in the parent of the test's folder, beyond
    // this scan, and show up as a missing entry.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(dir.path()).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared with the sorted
    // expectation.
    written.sort();
    EXPECT_EQ(written,
              (QStringList{u"in.tif"_s, u"job.json"_s, u"out/.._.._escaped.tif"_s, u"p.vlz"_s}))
        << qPrintable(r.out);
}

TEST(SettingsRuns, BadSettingsKeysAreRefused)
{
    TempDir dir;
    // Each job breaks one rule. The "yes" case also names a settings folder, so that the
    // missing-folder message cannot come first. A number and a relative path get the same answer
    // where an absolute path is wanted.
    const struct
    {
        QJsonObject job;
        const char* reason;
    } cases[] = {
        {{{"restore", true}}, "\"restore\" needs \"settings\""},
        {{{"restore", "yes"}, {"settings", "/tmp"}}, "\"restore\" takes true or false"},
        {{{"profile", "relative.vlz"}}, "\"profile\" takes an absolute path"},
        {{{"save_profile", 3}}, "\"save_profile\" takes an absolute path"},
        {{{"settings", "prefs"}}, "\"settings\" takes an absolute path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const test::RunResult r = run(c.job, dir);
        // 2 marks a job that is refused outright, unlike the runs above that end with 0 and a
        // message.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.endsWith(u"qrvn-run: "_s + QString::fromLatin1(c.reason) + u"\n"_s))
            << qPrintable(r.err);
    }
}

}  // namespace
}  // namespace qrvn
