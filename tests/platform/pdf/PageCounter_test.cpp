#include "platform/pdf/PageCounter.h"

#include "platform/image/TiffReader.h"
#include "platform/worker/LentHelpers.h"
#include "platform/worker/WorkerProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <cstdarg>

namespace qrvn::platform {
namespace {

using test::TempDir;

TEST(PageCounter, CountsEveryKindOfInput)
{
    const TempDir dir;
    const QString pdf = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 3);
    test::TiffOptions threePages;
    threePages.pages = 3;
    test::TiffOptions tiled;
    tiled.pages = 2;
    tiled.tiled = true;
    const struct Case
    {
        const char* name;
        QString path;
        QString password;
        PageCount expected;
    } cases[] = {
        {"PDF", pdf, {}, {3, false, false}},
        {"locked PDF, right password",
         test::makeLockedPdf(pdf, dir.file(QStringLiteral("locked.pdf")), QStringLiteral("pw"),
                             QStringLiteral("owner")),
         QStringLiteral("pw"),
         {3, false, false}},
        {"locked PDF, wrong password",
         dir.file(QStringLiteral("locked.pdf")),
         QStringLiteral("nope"),
         {-1, false, true}},
        {"damaged PDF",
         test::writeFile(dir.file(QStringLiteral("bad.pdf")), "%PDF-1.4 junk"),
         {},
         {-1, false, false}},
        {"striped TIFF",
         test::makeTiff(dir.file(QStringLiteral("three.tif")), threePages),
         {},
         {3, false, false}},
        {"tiled TIFF",
         test::makeTiff(dir.file(QStringLiteral("tiled.tiff")), tiled),
         {},
         {1, true, false}},
        {"damaged TIFF",
         test::writeFile(dir.file(QStringLiteral("bad.tif")),
                         QByteArray("II*\0\xff\xff\xff\x7f", 8) + QByteArray(64, '\x01')),
         {},
         {-1, false, false}},
        {"picture",
         test::makeImage(dir.file(QStringLiteral("photo.jpg")), 20, 10, "JPG"),
         {},
         {1, false, false}},
        {"missing file", dir.file(QStringLiteral("gone.png")), {}, {-1, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageCount count = countPages(c.path, c.password);
        EXPECT_EQ(count.pages, c.expected.pages);
        EXPECT_EQ(count.tiled, c.expected.tiled);
        EXPECT_EQ(count.locked, c.expected.locked);
    }
}

std::atomic<int> globalMessages{0};

void countMessage(const char*, const char*, va_list)
{
    ++globalMessages;
}

// A program's own process-wide libtiff handlers stay installed and hear nothing: counting
// reports on its handle, as every TIFF reader does.
// Makes the counting helpers started while it lives misbehave as QRVN_WORKER_FAULT says,
// their openings counted in a ledger of its own.
class CountingHelperFault
{
public:
    CountingHelperFault(const TempDir& dir, const QByteArray& fault)
        : m_fault("QRVN_WORKER_FAULT", fault),
          m_ledger("QRVN_WORKER_FAULT_LEDGER",
                   QFile::encodeName(dir.file(QStringLiteral("ledger"))))
    {
        LentHelpers::instance().end();
    }
    ~CountingHelperFault() { LentHelpers::instance().end(); }

private:
    test::ScopedEnvironment m_fault;
    test::ScopedEnvironment m_ledger;
};

TEST(PageCounter, CountsAgainOnAFreshHelperWhenItsHelperDies)
{
    if (workerProgram().isEmpty())
        GTEST_SKIP() << "no qrvn-worker helper";
    const TempDir dir;
    const QString pdf = test::makePdf(dir.file(QStringLiteral("doc.pdf")), 3);
    const struct Case
    {
        const char* fault;
        qint64 pages;
        bool readerFailed;
    } cases[] = {
        {"segv:open:doc.pdf:-1", 3, false},  // the first helper dies, the second counts
        {"exit:open:doc.pdf:-1", 3, false},
        {"segv:open:doc.pdf", -1, true},  // every helper dies on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        QFile::remove(dir.file(QStringLiteral("ledger")));
        const CountingHelperFault fault(dir, c.fault);
        const PageCount count = countPages(pdf);
        EXPECT_EQ(count.pages, c.pages);
        EXPECT_EQ(count.readerFailed, c.readerFailed);
    }
}

TEST(PageCounter, LeavesTheProcessWideTiffHandlersAlone)
{
    const TempDir dir;
    const QString good = test::makeTiff(dir.file(QStringLiteral("good.tif")));
    const QString bad = test::writeFile(dir.file(QStringLiteral("bad.tif")),
                                        QByteArray("II*\0\xff\xff\xff\x7f", 8));
    {
        // Whatever the readers set up once per process is done before the handlers go in.
        TiffReader reader;
        ASSERT_TRUE(reader.open(good));
    }
    const TIFFErrorHandler oldError = TIFFSetErrorHandler(countMessage);
    const TIFFErrorHandler oldWarning = TIFFSetWarningHandler(countMessage);

    EXPECT_EQ(countPages(good).pages, 1);
    EXPECT_EQ(countPages(bad).pages, -1);

    EXPECT_EQ(TIFFSetErrorHandler(oldError), &countMessage);
    EXPECT_EQ(TIFFSetWarningHandler(oldWarning), &countMessage);
    EXPECT_EQ(globalMessages.load(), 0);
}

}  // namespace
}  // namespace qrvn::platform
