// qrvn-ui, the UI driver: it runs a script's steps against the real main window, through
// its widgets, and reports each step; its screenshots of the seven pages land in the
// build's test output for a person to look at.
#include "support/FileChecks.h"
#include "support/PdfChecks.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

struct UiRun
{
    int exitCode = -1;
    QString out;
};

UiRun runScript(const test::TempDir& dir, const QJsonObject& script)
{
    const QString path = dir.file(QStringLiteral("script.json"));
    test::writeFile(path, QJsonDocument(script).toJson());
    QProcess p;
    p.start(QStringLiteral(QRVN_UI_BINARY), {path});
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

QJsonArray dumpedWidgets(const QString& path);

// A conversion as a user runs it: `files` dropped on the list, `controls` set, Start, and
// "All Done" awaited.
UiRun runToAllDone(const test::TempDir& dir, const QStringList& files, const QJsonObject& controls)
{
    const QJsonArray steps{
        QJsonObject{{"add_files", QJsonArray::fromStringList(files)}},
        QJsonObject{{"set", controls}},
        QJsonObject{{"action", "start"}},
        QJsonObject{
            {"wait",
             QJsonObject{{"control", "statustext"}, {"contains", "All Done"}, {"seconds", 60}}}},
    };
    return runScript(dir, {{"steps", steps}});
}

QJsonObject widgetIn(const QJsonArray& widgets, const QString& name)
{
    for (const QJsonValue& w : widgets) {
        if (w[QStringLiteral("name")].toString() == name)
            return w.toObject();
    }
    return {};
}

TEST(QrvnUi, ChangesControlsAsAUserAndAnswersTheWindowsDialogs)
{
    test::TempDir dir;
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"tab", "Preferences"}},
        QJsonObject{{"set", QJsonObject{{"dotperinch", "150"},
                                        {"grayscale", true},
                                        {"picwidth", "640"},
                                        {"qualityslider", 40}}}},
        QJsonObject{{"dump", dump}},
        QJsonObject{{"tab", "Control Center"}},
        QJsonObject{{"set", QJsonObject{{"savein", dir.path()}}}},
        QJsonObject{{"answer", QJsonArray{"OK"}}},
        QJsonObject{{"action", "start"}},
        QJsonObject{
            {"wait", QJsonObject{{"control", "savein"}, {"contains", dir.path()}, {"seconds", 5}}}},
    };
    const UiRun r = runScript(dir, {{"size", QJsonArray{1110, 710}}, {"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("step 8 wait: ok\n"))) << qPrintable(r.out);
    // Start with an empty list is refused with the toolbar's message box.
    EXPECT_TRUE(r.out.contains(QStringLiteral("dialog message: There is Nothing to Process\n")))
        << qPrintable(r.out);

    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(tree[QStringLiteral("page")].toInt(), 1);
    const QJsonArray widgets = tree[QStringLiteral("widgets")].toArray();
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("dotperinch"))[QStringLiteral("row")].toInt(), 4);
    EXPECT_TRUE(widgetIn(widgets, QStringLiteral("grayscale"))[QStringLiteral("checked")].toBool());
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("picwidth"))[QStringLiteral("text")].toString(),
              QStringLiteral("640"));
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("qualityslider"))[QStringLiteral("value")].toInt(),
              40);
    const QJsonObject frame = widgetIn(widgets, QStringLiteral("GroupBox5"));
    EXPECT_EQ(frame[QStringLiteral("geometry")].toArray(), (QJsonArray{565, 33, 535, 293}));
    EXPECT_EQ(frame[QStringLiteral("class")].toString(), QStringLiteral("QWidget"));
}

// The driver opens the window as the program does: settings restored from the script's
// folder, or from a fresh store, so the fresh window is the one a new user gets.
TEST(QrvnUi, OpensTheWindowAsTheProgramOpensIt)
{
    test::TempDir dir;
    const QString fresh = dir.file(QStringLiteral("fresh.json"));
    const UiRun first = runScript(dir, {{"steps", QJsonArray{QJsonObject{{"dump", fresh}}}}});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.out);
    const QJsonArray widgets = dumpedWidgets(fresh);
    // The first output mode is a TIFF one: the combined file's name says so.
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("imageformat"))[QStringLiteral("row")].toInt(), 0);
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("combinefilename"))[QStringLiteral("text")],
              QStringLiteral("Combine.tif"));
    for (const char* popup : {"bwformat", "colorformat"}) {
        SCOPED_TRACE(popup);
        EXPECT_FALSE(
            widgetIn(widgets, QLatin1String(popup))[QStringLiteral("enabled")].toBool(true));
    }

    // Start saves the settings into the named folder; the next opening restores them.
    const QString folder = dir.file(QStringLiteral("prefs"));
    const QJsonArray save{
        QJsonObject{{"tab", "Preferences"}},
        QJsonObject{{"set", QJsonObject{{"picwidth", "640"}, {"grayscale", true}}}},
        QJsonObject{{"tab", "Control Center"}},
        QJsonObject{{"answer", QJsonArray{"OK"}}},
        QJsonObject{{"action", "start"}},
    };
    const UiRun saved = runScript(dir, {{"settings", folder}, {"steps", save}});
    ASSERT_EQ(saved.exitCode, 0) << qPrintable(saved.out);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Quorvane.conf")));
    const QString restored = dir.file(QStringLiteral("restored.json"));
    const UiRun again = runScript(
        dir, {{"settings", folder}, {"steps", QJsonArray{QJsonObject{{"dump", restored}}}}});
    ASSERT_EQ(again.exitCode, 0) << qPrintable(again.out);
    const QJsonArray back = dumpedWidgets(restored);
    EXPECT_EQ(widgetIn(back, QStringLiteral("picwidth"))[QStringLiteral("text")],
              QStringLiteral("640"));
    EXPECT_TRUE(widgetIn(back, QStringLiteral("grayscale"))[QStringLiteral("checked")].toBool());
}

// Without a keyring (the driver reaches none) a fresh window says nothing of it; a default
// PDF password typed is said to be lost once, at the first Start, in one message.
TEST(QrvnUi, AMissingKeyringIsMentionedOnceAPasswordIsTyped)
{
    test::TempDir dir;
    const QJsonArray steps{
        QJsonObject{{"tab", "Preferences"}},
        QJsonObject{{"set", QJsonObject{{"pdfuserpassword", "hunter2"}}}},
        QJsonObject{{"tab", "Control Center"}},
        QJsonObject{{"action", "start"}},
        QJsonObject{{"action", "start"}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_EQ(r.out.count(QStringLiteral("dialog message: ")), 3) << qPrintable(r.out);
    EXPECT_EQ(r.out.count(QStringLiteral("no keyring is available")), 1) << qPrintable(r.out);
    EXPECT_EQ(r.out.count(QStringLiteral("There is Nothing to Process")), 2) << qPrintable(r.out);
    EXPECT_FALSE(r.out.contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("step 1 tab: ok\n"))) << "nothing at the opening";
}

// A fresh window's first mode writes a TIFF under a TIFF's name.
TEST(QrvnUi, AFreshWindowsFirstRunWritesATiffNamedAsOne)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString a = test::makeTiff(dir.file(QStringLiteral("a.tif")));
    const UiRun r = runToAllDone(dir, {a}, {{"savein", out + QLatin1Char('/')}});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Combine.tif")});
}

// "Load Settings" of a profile whose save-in folder is empty: the window's folder stays and
// the message says only that the settings were loaded.
TEST(QrvnUi, AProfileWithoutASaveInFolderLeavesTheWindowsOne)
{
    test::TempDir dir;
    const QString profile =
        test::writeFile(dir.file(QStringLiteral("p.vlz")),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Quorvane><VL savein=\"\"/><VL keepdates=\"true\"/></Quorvane>\n");
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QString folder = dir.path() + QLatin1Char('/');
    const QJsonArray steps{
        QJsonObject{{"set", QJsonObject{{"savein", folder}}}},
        QJsonObject{{"answer", QJsonArray{profile, "OK"}}},
        QJsonObject{{"action", "loadsettings"}},
        QJsonObject{{"dump", dump}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("  dialog message: Settings Loaded\nstep 3")))
        << qPrintable(r.out);
    EXPECT_FALSE(r.out.contains(QStringLiteral("save-in folder"))) << qPrintable(r.out);
    const QJsonArray widgets = dumpedWidgets(dump);
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("savein"))[QStringLiteral("text")].toString(),
              folder);
    EXPECT_TRUE(widgetIn(widgets, QStringLiteral("keepdates"))[QStringLiteral("checked")].toBool());
}

// The same through a PDF mode: a TIFF and a PNG merged into one PDF of two pages.
TEST(QrvnUi, MergesIntoOnePdfAsAUserWould)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString a = test::makeTiff(dir.file(QStringLiteral("a.tif")));
    const QString b = test::makeImage(dir.file(QStringLiteral("b.png")), 40, 30, "PNG");
    const UiRun r = runToAllDone(dir, {a, b},
                                 {{"imageformat", "Merge All Documents to a Single PDF File"},
                                  {"savein", out + QLatin1Char('/')}});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Combine.pdf")});
    EXPECT_EQ(test::pdfPageCount(QDir(out).filePath(QStringLiteral("Combine.pdf"))), 2);
}

// A whole conversion as a user runs it: files added, a mode and a save-in folder chosen,
// Start pressed, "All Done" awaited; the dump lists the toolbar and the menus.
TEST(QrvnUi, RunsAConversionAsAUserWould)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString a = test::makeTiff(dir.file(QStringLiteral("a.tif")));
    const QString b = test::makeImage(dir.file(QStringLiteral("b.png")), 40, 30, "PNG");
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"add_files", QJsonArray{a, b}}},
        QJsonObject{{"set", QJsonObject{{"imageformat", "Extract to Multiple Single Page TIFF"},
                                        {"savein", out + QLatin1Char('/')}}}},
        QJsonObject{{"action", "start"}},
        QJsonObject{
            {"wait",
             QJsonObject{{"control", "statustext"}, {"contains", "All Done"}, {"seconds", 60}}}},
        // After the run: Start and Stop are offered again.
        QJsonObject{{"dump", dump}},
        QJsonObject{{"action", "Checkforupdatesitem"}},
        QJsonObject{{"action", "preview"}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("step 4 wait: ok\n"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("step 7 action: failed: \"preview\" is not on the toolbar of the page "
                       "\"Control Center\"\n")))
        << qPrintable(r.out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.TIF"), QStringLiteral("b.TIF")}));

    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray toolbar = tree[QStringLiteral("toolbar")].toArray();
    QStringList ids;
    for (const QJsonValue& item : toolbar)
        ids << item[QStringLiteral("identifier")].toString();
    EXPECT_EQ(ids, (QStringList{"loadfiles", "loadfolders", "clearlist", "start", "stop",
                                "savepagecount", "loadsettings", "savesettings"}));
    EXPECT_TRUE(toolbar[3][QStringLiteral("enabled")].toBool());
    EXPECT_TRUE(toolbar[4][QStringLiteral("enabled")].toBool());
    EXPECT_EQ(toolbar[4][QStringLiteral("toolTip")].toString(), QString());
    const QJsonArray menus = tree[QStringLiteral("menus")].toArray();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.last().toObject(), (QJsonObject{{"menu", "HelpMenu"},
                                                    {"name", "Checkforupdatesitem"},
                                                    {"caption", "Check for Updates"},
                                                    {"enabled", true}}));
}

// The dump a script wrote: the widgets by name.
QJsonArray dumpedWidgets(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("widgets")].toArray();
}

QString screenshot(const char* name)
{
    const QString screens = QStringLiteral(QRVN_TEST_OUTPUT_DIR "/screens");
    QDir().mkpath(screens);
    return screens + QStringLiteral("/after-%1.png").arg(QLatin1String(name));
}

// The caption colour panel answered from the script: the swatch and the window values
// follow, and a cancelled panel changes nothing.
TEST(QrvnUi, PicksTheCaptionColourInItsPanel)
{
    test::TempDir dir;
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"tab", "Preferences"}},    QJsonObject{{"answer", QJsonArray{"#ff8000"}}},
        QJsonObject{{"click", "fontcolorbtn"}}, QJsonObject{{"answer", QJsonArray{"Cancel"}}},
        QJsonObject{{"click", "fontcolorbtn"}}, QJsonObject{{"dump", dump}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_EQ(r.out.count(QStringLiteral("  dialog colour: Please Pick the Text Color\n")), 2)
        << qPrintable(r.out);
    const QJsonArray widgets = dumpedWidgets(dump);
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("textcaptioncolor"))[QStringLiteral("fill")],
              QStringLiteral("#ffff8000"));
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("batescolor"))[QStringLiteral("fill")],
              QStringLiteral("#ff000000"));
}

// The PDF tool pages as a user runs them: files dropped on the page's list, the folder and
// options set, Start pressed and the job awaited; the dump holds the list and the log.
TEST(QrvnUi, MergesAndNumbersPdfsOnTheirPages)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 2);
    const QString b = test::makePdf(dir.file(QStringLiteral("b.pdf")), 1);
    const struct
    {
        const char* page;
        QJsonObject add;
        QJsonObject values;
        const char* list;
        const char* log;
        const char* done;
    } cases[] = {
        {"PDF Optimizer",
         {{"add_files", QJsonArray{a, b}}},
         {{"savein1", out + QStringLiteral("/opt/")}, {"compressionlevel1", "6"}},
         "Listbox2",
         "statustext1",
         "All Done\nCompressing b.pdf\nCompressing a.pdf\n"},
        {"PDF Merger",
         {{"add_files", QJsonArray{a, b}}},
         {{"mergesavein", out + QLatin1Char('/')}, {"mergefilename", "all"}},
         "mergelist",
         "mergestatus",
         "All Done.  \nSaving  all.pdf\nMerging b.pdf \nMerging a.pdf \n"},
        // The folder's PDFs, through "Load Folders".
        {"Bates Numbering",
         {{"add_folder", dir.path()}},
         {{"batessavein", out + QLatin1Char('/')}, {"batesprefix", "Q"}},
         "bateslist",
         "batesstatus",
         "All Done\nNow Adding Bates Numbering to b.pdf\nNow Adding Bates Numbering to a.pdf\n"
         "2 PDFs added to the list\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QString dump = dir.file(QStringLiteral("tree.json"));
        const QJsonArray steps{
            QJsonObject{{"tab", c.page}},
            c.add,
            QJsonObject{{"set", c.values}},
            QJsonObject{{"action", "start"}},
            QJsonObject{{"wait_jobs", 60}},
            QJsonObject{{"dump", dump}},
            QJsonObject{{"shot", screenshot(c.list)}},
        };
        const UiRun r = runScript(dir, {{"steps", steps}});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
        const QJsonArray widgets = dumpedWidgets(dump);
        EXPECT_EQ(widgetIn(widgets, QLatin1String(c.log))[QStringLiteral("text")].toString(),
                  QLatin1String(c.done));
        const QJsonArray rows =
            widgetIn(widgets, QLatin1String(c.list))[QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0][0].toString().trimmed(), QStringLiteral("a.pdf"));
    }
    EXPECT_EQ(test::pdfPageCount(dir.file(QStringLiteral("out/opt/a.pdf"))), 2);
    EXPECT_EQ(test::pdfPageCount(dir.file(QStringLiteral("out/all.pdf"))), 3);
    EXPECT_EQ(test::pdfText(dir.file(QStringLiteral("out/a.pdf")), 2),
              QStringLiteral("Q000002 Page 2"));
    EXPECT_EQ(test::pdfText(dir.file(QStringLiteral("out/b.pdf")), 1),
              QStringLiteral("Q000003 Page 1"));
}

// The rename page: files through "Load Files", the preview of the new names, one name typed
// in place, then Start.
TEST(QrvnUi, RenamesFilesAfterThePreview)
{
    test::TempDir dir;
    const QString files = dir.file(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(files));
    const QString a = test::writeFile(files + QStringLiteral("/a.txt"), "a");
    const QString b = test::writeFile(files + QStringLiteral("/b.txt"), "b");
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"tab", "Filename Changer"}},
        QJsonObject{{"answer", QJsonArray{a + QLatin1Char('|') + b}}},
        QJsonObject{{"action", "loadfiles"}},
        QJsonObject{{"set", QJsonObject{{"filenameformat", "new_{Filename}"}}}},
        QJsonObject{{"action", "preview"}},
        // A new name typed in place keeps the file's extension.
        QJsonObject{{"edit", QJsonObject{{"row", 0}, {"column", 1}, {"text", "first"}}}},
        QJsonObject{{"dump", dump}},
        QJsonObject{{"action", "start"}},
        QJsonObject{{"wait_jobs", 60}},
        QJsonObject{{"shot", screenshot("Listbox3")}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    const QJsonArray rows =
        widgetIn(dumpedWidgets(dump), QStringLiteral("Listbox3"))[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("first.txt"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("new_b.txt"));
    EXPECT_EQ(QDir(files).entryList(QDir::Files),
              (QStringList{QStringLiteral("first.txt"), QStringLiteral("new_b.txt")}));
}

// The automator's own button switches the engine on and off; the PDF in the hot folder
// becomes a TIFF, and the button's caption follows.
TEST(QrvnUi, TheAutomatorTurnsAHotFoldersPdfIntoATiff)
{
    test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("hot"))));
    test::makePdf(dir.file(QStringLiteral("hot/scan.pdf")), 2);
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"tab", "PDF to TIFF Automator"}},
        QJsonObject{{"set", QJsonObject{{"AutoHotFolder", dir.file(QStringLiteral("hot/"))},
                                        {"autosavein", dir.file(QStringLiteral("out/"))},
                                        {"autoDPI", "72"},
                                        {"AutoTIFFCompression", "CCITT G4"}}}},
        QJsonObject{{"click", "autoStartbtn"}},
        QJsonObject{{"wait", QJsonObject{{"control", "autostatus"},
                                         {"contains", "Removing scan.pdf"},
                                         {"seconds", 60}}}},
        QJsonObject{{"dump", dump}},
        QJsonObject{{"click", "autoStartbtn"}},
        QJsonObject{{"wait_jobs", 30}},
        QJsonObject{{"shot", screenshot("automator")}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_EQ(widgetIn(dumpedWidgets(dump), QStringLiteral("autoStartbtn"))[QStringLiteral("text")]
                  .toString(),
              QStringLiteral("Stop Process"));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("out/scan.tif"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("hot/scan.pdf"))));
}

// "Select Color" opens the colour panel, answered from the script; the swatch keeps the
// picked transparency.
TEST(QrvnUi, TheBatesColourIsPickedInItsPanel)
{
    test::TempDir dir;
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"tab", "Bates Numbering"}},
        QJsonObject{{"answer", QJsonArray{"#80ff0000"}}},
        QJsonObject{{"click", "Button1"}},
        QJsonObject{{"dump", dump}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("  dialog colour: Please Pick the Text Color\nstep 3 click: ok\n")))
        << qPrintable(r.out);
    EXPECT_EQ(widgetIn(dumpedWidgets(dump), QStringLiteral("batescolor"))[QStringLiteral("fill")],
              QStringLiteral("#80ff0000"));
}

// "Page Count Audit" asks where the report goes, writes it and hands it to the desktop's
// viewer, which the driver only reports.
TEST(QrvnUi, TheAuditWritesItsReportAndOpensIt)
{
    test::TempDir dir;
    const QString pdf = test::makePdf(dir.file(QStringLiteral("a.pdf")), 3);
    const QString report = dir.file(QStringLiteral("report.csv"));
    const QJsonArray steps{
        QJsonObject{{"add_files", QJsonArray{pdf}}}, QJsonObject{{"answer", QJsonArray{report}}},
        QJsonObject{{"action", "savepagecount"}},    QJsonObject{{"wait_jobs", 60}},
        QJsonObject{{"shot", screenshot("audit")}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("  dialog save file: Save Report to ....\n")))
        << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("  open ") + report + QLatin1Char('\n')))
        << qPrintable(r.out);
    EXPECT_TRUE(test::fileBytes(report).startsWith("\"Name\",\"Pages\""));
}

struct FailingStep
{
    const char* name;
    QJsonObject step;
    const char* line;
};

// The "Control Center" list as a user works it: a folder through "Load Folders" and its
// questions, the file names sorted by two header clicks, a page range and a password typed
// into their cells; the dump shows the password as bullets.
TEST(QrvnUi, ImportsSortsAndEditsTheControlCenterList)
{
    test::TempDir dir;
    const QString in = dir.file(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/sub")));
    test::makePdf(in + QStringLiteral("/10.pdf"), 4);
    test::makeTiff(in + QStringLiteral("/2.tif"));
    test::makeTiff(in + QStringLiteral("/sub/abc.tif"));
    const QString dump = dir.file(QStringLiteral("tree.json"));
    const QJsonArray steps{
        QJsonObject{{"answer", QJsonArray{"Include All Supported File Types", in, "Yes"}}},
        QJsonObject{{"action", "loadfolders"}},
        QJsonObject{{"sort", QJsonObject{{"column", 0}}}},
        QJsonObject{{"sort", QJsonObject{{"column", 0}}}},
        QJsonObject{{"edit", QJsonObject{{"row", 0}, {"column", 2}, {"text", "0-2"}}}},
        QJsonObject{{"edit", QJsonObject{{"row", 0}, {"column", 3}, {"text", "pw"}}}},
        QJsonObject{{"dump", dump}},
        QJsonObject{{"edit", QJsonObject{{"row", 0}, {"column", 0}, {"text", "x.pdf"}}}},
    };
    const UiRun r = runScript(dir, {{"steps", steps}});
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.out);
    for (const QString& line :
         {QStringLiteral("  dialog folder: Select the Folder to Import (in "),
          QStringLiteral("  dialog question: Load All Sub Folders: Do You Want to Load All "
                         "Supported Documents in All Sub Folders?\n"),
          QStringLiteral("step 7 dump: ok\n"),
          QStringLiteral("step 8 edit: failed: cell 0, 0 of \"Listbox1\" is not editable\n")})
        EXPECT_TRUE(r.out.contains(line)) << qPrintable(line) << qPrintable(r.out);

    const QJsonArray rows =
        widgetIn(dumpedWidgets(dump), QStringLiteral("Listbox1"))[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    QStringList names;
    for (const QJsonValue& row : rows)
        names << row[0].toString();
    EXPECT_EQ(names, (QStringList{"10.pdf", "2.tif", "abc.tif"})) << "descending by number";
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("1-2"));
    EXPECT_EQ(rows[0][3].toString(), QString(2, QChar(0x2022)));
    EXPECT_EQ(rows[0][12].toString(), QStringLiteral("no")) << "not every page any more";
}

TEST(QrvnUi, AFailedStepEndsTheScriptWithItsReason)
{
    const FailingStep cases[] = {
        {"unknown control", QJsonObject{{"set", QJsonObject{{"nosuch", "1"}}}},
         "step 1 set: failed: no control \"nosuch\"\n"},
        {"missing row", QJsonObject{{"set", QJsonObject{{"imageformat", "Nothing"}}}},
         "step 1 set: failed: \"imageformat\" has no row \"Nothing\"\n"},
        {"disabled control", QJsonObject{{"set", QJsonObject{{"keepsubfolderstructure", true}}}},
         "step 1 set: failed: \"keepsubfolderstructure\" is disabled\n"},
        {"unknown page", QJsonObject{{"tab", "Nowhere"}},
         "step 1 tab: failed: no page or panel \"Nowhere\"\n"},
        {"wait that times out",
         QJsonObject{
             {"wait",
              QJsonObject{{"control", "statustext"}, {"contains", "never"}, {"seconds", 0}}}},
         "step 1 wait: failed: \"statustext\" did not come to hold \"never\" within 0 s\n"},
        {"cell of an empty list",
         QJsonObject{{"edit", QJsonObject{{"row", 0}, {"column", 2}, {"text", "1"}}}},
         "step 1 edit: failed: \"Listbox1\" has no cell 0, 2\n"},
        {"header of a hidden column", QJsonObject{{"sort", QJsonObject{{"column", 12}}}},
         "step 1 sort: failed: \"Listbox1\" shows no header of column 12\n"},
    };
    for (const FailingStep& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QJsonArray steps{c.step, QJsonObject{{"tab", "Preferences"}}};
        const UiRun r = runScript(dir, {{"steps", steps}});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.toStdString(), c.line);
    }
}

// "Yes" to the exit question while a page is in work: the run finishes that file (b.pdf,
// worked on beside a.pdf, whose helper hangs until its time limit), and meanwhile the
// window says so and takes no input; the program ends only once the run has.
TEST(QrvnUi, QuittingDuringARunSaysTheFileInWorkIsFinished)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString a = test::makePdf(dir.file(QStringLiteral("a.pdf")), 1);
    const QString b = test::makePdf(dir.file(QStringLiteral("b.pdf")), 1);
    const QString during = dir.file(QStringLiteral("during.json"));
    const QString shot = screenshot("quit-during-run");
    const QJsonArray steps{
        QJsonObject{{"add_files", QJsonArray{a, b}}},
        QJsonObject{{"set", QJsonObject{{"imageformat", "Extract to Multiple Single Page TIFF"},
                                        {"savein", out + QLatin1Char('/')}}}},
        QJsonObject{{"action", "start"}},
        QJsonObject{{"wait", QJsonObject{{"control", "statustext"},
                                         {"contains", "a.TIF has been Saved"},
                                         {"seconds", 60}}}},
        QJsonObject{{"answer", QJsonArray{"Yes"}}},
        QJsonObject{{"action", "FileQuit"}},
        QJsonObject{{"dump", during}},
        QJsonObject{{"shot", shot}},
        QJsonObject{{"wait_jobs", 60}},
        QJsonObject{{"dump", dir.file(QStringLiteral("after.json"))}},
    };
    const UiRun r = [&] {
        const test::ScopedEnvironment fault("QRVN_WORKER_FAULT", "hang:render:b.pdf");
        const test::ScopedEnvironment scale("QRVN_WORKER_TIMEOUT_SCALE", "0.25");
        return runScript(dir, {{"steps", steps}});
    }();
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
    // The program ends after the run, not at the answer.
    const qsizetype ends = r.out.indexOf(QStringLiteral("  program ends with 0\n"));
    EXPECT_GT(ends, r.out.indexOf(QStringLiteral("step 8 shot: ok\n"))) << qPrintable(r.out);

    QFile file(during);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray widgets = tree[QStringLiteral("widgets")].toArray();
    EXPECT_EQ(widgetIn(widgets, QStringLiteral("Label1"))[QStringLiteral("text")].toString(),
              QStringLiteral("Finishing the file in work before closing \u2026"));
    for (const char* control : {"savein", "imageformat", "Listbox1"})
        EXPECT_FALSE(widgetIn(widgets, QLatin1String(control))[QStringLiteral("enabled")].toBool())
            << control;
    for (const QJsonValue& item : tree[QStringLiteral("toolbar")].toArray())
        EXPECT_FALSE(item[QStringLiteral("enabled")].toBool())
            << item[QStringLiteral("identifier")].toString().toStdString();
}

// The window opens within the screen's free area: at the layout size where there is room,
// smaller with its content scrolling where there is not, every control within reach.
TEST(QrvnUi, OpensWithinTheScreenAndScrollsWhereItIsSmall)
{
    const struct
    {
        const char* name;
        QJsonValue screen;
        bool scrolls;
    } cases[] = {
        {"room for the window", QJsonValue(), false},
        {"a laptop screen", QJsonArray{1366, 768}, true},
        {"full HD at 150 %", QJsonArray{1280, 720}, true},
        {"a small screen", QJsonArray{1024, 600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString top = dir.file(QStringLiteral("top.png"));
        const QString dump = dir.file(QStringLiteral("tree.json"));
        QJsonObject script{{"steps", QJsonArray{QJsonObject{{"shot", top}},
                                                QJsonObject{{"reveal", "ProgressBar1"}},
                                                QJsonObject{{"dump", dump}}}}};
        if (c.screen.isArray())
            script[QStringLiteral("screen")] = c.screen;
        const UiRun r = runScript(dir, script);
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
        QFile file(dump);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_EQ(tree[QStringLiteral("size")].toArray(), (QJsonArray{1110, 710}));
        const QSize shot = QImage(top).size();
        if (!c.scrolls) {
            EXPECT_EQ(shot.width(), 1110);
            EXPECT_GT(shot.height(), 710);
            continue;
        }
        // The window and its frame lie on the screen.
        const QJsonArray screen = c.screen.toArray();
        EXPECT_LE(shot.width(), screen[0].toInt());
        EXPECT_LE(shot.height(), screen[1].toInt());
        // Scrolled to the progress bar at the bottom edge, the view shows all of it.
        const QJsonArray view = tree[QStringLiteral("view")].toArray();
        const QRect shown(view[0].toInt(), view[1].toInt(), view[2].toInt(), view[3].toInt());
        const QJsonArray bar = widgetIn(tree[QStringLiteral("widgets")].toArray(),
                                        QStringLiteral("ProgressBar1"))[QStringLiteral("geometry")]
                                   .toArray();
        const QRect barRect(bar[0].toInt(), bar[1].toInt(), bar[2].toInt(), bar[3].toInt());
        EXPECT_LT(shown.height(), 710);
        EXPECT_TRUE(shown.contains(barRect.bottomLeft()));
    }
}

// The seven pages at the layout size and larger; the pictures stay in the build's test
// output for a person to look at.
TEST(QrvnUi, ShootsEveryPageAtTwoSizes)
{
    const QString screens = QStringLiteral(QRVN_TEST_OUTPUT_DIR "/screens");
    ASSERT_TRUE(QDir().mkpath(screens));
    const QStringList pages{"Control Center",   "Preferences",     "PDF Optimizer",
                            "Filename Changer", "Bates Numbering", "PDF to TIFF Automator",
                            "PDF Merger"};
    for (const QSize size : {QSize(1110, 710), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        test::TempDir dir;
        QJsonArray steps;
        QStringList shots;
        for (int page = 0; page < pages.size(); ++page) {
            shots << QStringLiteral("%1/page%2-%3x%4.png")
                         .arg(screens)
                         .arg(page)
                         .arg(size.width())
                         .arg(size.height());
            steps << QJsonObject{{"tab", pages[page]}} << QJsonObject{{"shot", shots.last()}};
        }
        const UiRun r =
            runScript(dir, {{"size", QJsonArray{size.width(), size.height()}}, {"steps", steps}});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out);
        // The whole window: the content at the asked size under the menu bar and the
        // toolbar, whose height is the same on every page.
        const int bars = QImage(shots.first()).height() - size.height();
        EXPECT_GT(bars, 0);
        for (const QString& shot : shots) {
            SCOPED_TRACE(shot.toStdString());
            EXPECT_EQ(QImage(shot).size(), size + QSize(0, bars));
        }
    }
}

}  // namespace
}  // namespace qrvn
