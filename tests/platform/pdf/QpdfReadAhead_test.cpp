/*
 * Checks that take() delivers a document, or the reason there is none, whether the file was opened
 * ahead on the global thread pool, is still queued there, or was never started. The pool is shared
 * by the process, so its thread count is put back after each case.
 */
#include "platform/pdf/QpdfReadAhead.h"

#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using test::TempDir;

TEST(QpdfReadAhead, TakesWhatWasOpenedAheadOrOpensItWithoutWaitingForABusyPool)
{
    TempDir dir;
    const QString three = test::makePdf(dir.file(QStringLiteral("three.pdf")), 3);
    const QString missing = dir.file(QStringLiteral("missing.pdf"));
    const struct
    {
        const char* name;
        bool started;   // start() was called for the file
        bool poolBusy;  // every thread of the pool is held until take() has returned
        int pages;      // -1: no document
    } cases[] = {
        {"three.pdf", true, false, 3},   {"three.pdf", true, true, 3},
        {"three.pdf", false, false, 3},  {"missing.pdf", true, false, -1},
        {"missing.pdf", true, true, -1},
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.poolBusy);
        QSemaphore held;
        QSemaphore release;
        if (c.poolBusy) {
            // With a single thread, the blocking task takes up the whole pool. Waiting on `held`
            // makes sure it is running before start() queues anything behind it.
            pool->setMaxThreadCount(1);
            pool->start([&] {
                held.release();
                release.acquire();
            });
            held.acquire();
        }
        const QString path = dir.file(QString::fromLatin1(c.name));
        {
            QpdfReadAhead ahead;
            if (c.started)
                ahead.start(7, path, QString());
            const QpdfReadAhead::Opened file = ahead.take(7, path, QString());
            // Comes only after take(), so a take() that waited for the queued task would hang here
            // instead of passing.
            release.release();
            ASSERT_EQ(file.document != nullptr, c.pages >= 0);
            if (file.document)
                EXPECT_EQ(file.document->pageCount(), c.pages);
            else
                EXPECT_TRUE(file.message.startsWith(missing)) << file.message.toStdString();
        }
        // The blocking task refers to both semaphores, so it must have ended before they go out of
        // scope.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
    }
}

}  // namespace
}  // namespace qrvn::platform
