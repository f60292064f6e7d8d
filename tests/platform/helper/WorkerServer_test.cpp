// The helper's side of the protocol, served in this process.

#include "platform/helper/WorkerServer.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ProcessLauncher.h"
#include "platform/worker/SharedImage.h"
#include "platform/worker/WorkerChannel.h"
#include "platform/worker/WorkerProtocol.h"

#include "support/TestSupport.h"

#include <QList>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;
using worker::Op;
using worker::pack;

// A WorkerServer on a thread of its own, as the helper runs it, recording what it is asked
// about.
class ServedHelper
{
public:
    ServedHelper()
    {
        UniqueFd ours, theirs;
        EXPECT_TRUE(ProcessLauncher::makeSocketPair(ours, theirs));
        m_channel = WorkerChannel(std::move(ours));
        // The lambda is mutable so that the captured end of the pair can be moved on into the
        // server, which then lives and dies on this thread.
        m_thread = std::thread([this, channel = std::move(theirs)]() mutable {
            WorkerServer server(std::move(channel), [this](const WorkerServer::Request& request) {
                const std::lock_guard lock(m_lock);
                m_seen.push_back(request.op);
            });
            server.run();
        });
    }
    // Closing our end first is what ends the server's run; joined before that, the thread would
    // still be waiting for requests and the destructor would never return.
    ~ServedHelper()
    {
        m_channel.close();
        m_thread.join();
    }
    // The thread holds this, so the object must stay at one address for the thread's whole life.
    ServedHelper(const ServedHelper&) = delete;
    ServedHelper& operator=(const ServedHelper&) = delete;

    // One request is matched by one reply carrying the same op, so calls must not overlap. The
    // checks are EXPECT because ASSERT returns without a value and cannot be used in a function
    // that returns one.
    WorkerMessage ask(Op op, const QByteArray& body)
    {
        WorkerMessage reply;
        EXPECT_TRUE(m_channel.send({op, body, {}}));
        EXPECT_EQ(m_channel.receive(reply), WorkerChannel::Read::Message);
        EXPECT_EQ(reply.op, op);
        return reply;
    }

    bool saw(Op op)
    {
        const std::lock_guard lock(m_lock);
        return std::find(m_seen.begin(), m_seen.end(), op) != m_seen.end();
    }

private:
    WorkerChannel m_channel;
    // Started in the constructor's body, when m_lock and m_seen below already exist for the
    // callback to use.
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<Op> m_seen;
};

// Page 1 a picture only, as a scan is; page 2 printed text.
QString scanAndPrint(const TempDir& dir)
{
    QImage scan(400, 100, QImage::Format_RGB32);
    scan.fill(Qt::white);
    QPainter onScan(&scan);
    onScan.fillRect(40, 40, 300, 20, Qt::black);
    onScan.end();
    return test::makePdf(
        dir.file(QStringLiteral("mixed.pdf")), 2, [&scan](QPainter& painter, int page) {
            if (page == 1) {
                painter.drawImage(QRectF(72, 72, 400, 100), scan);
            } else {
                painter.setFont(QFont(QStringLiteral("Helvetica"), 24));
                painter.drawText(QPointF(72, 144), QStringLiteral("Printed words"));
            }
        });
}

TEST(WorkerServer, TheRecognizerStartsWhileATextlessPageIsDrawnForRecognition)
{
    TempDir dir;
    const QString path = scanAndPrint(dir);
    const std::unique_ptr<PdfDocument> local = PdfDocument::openInProcess(path);
    ASSERT_TRUE(local);
    struct Case
    {
        const char* name;
        int page;
        bool forRecognition;
        bool started;
    };
    // The recogniser is expected early only when the page has no text and the drawing is for
    // recognition; the second and third rows each break one of the two conditions.
    const Case cases[] = {
        {"a scanned page drawn for recognition", 1, true, true},
        {"a page with text drawn for recognition", 2, true, false},
        {"a scanned page drawn for other output", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // m_seen only grows, so each case needs its own helper, or an op seen earlier would count
        // here.
        ServedHelper helper;
        helper.ask(Op::Open, pack(quint32(1), path));
        const qint32 index = c.page - 1;
        const WorkerMessage drawn = helper.ask(
            Op::Render, pack(quint32(1), index, 72.0, true, false, true, c.forRecognition,
                             qint64(1) << 24, quint32(0), QList<quint32>()));
        qint32 error = -1;
        ImageHeader header;
        bool inBlock = true;
        EXPECT_TRUE(worker::unpack(drawn.body, error, header, inBlock));
        EXPECT_EQ(PdfError(error), PdfError::None);
        // Only Open and Render have been asked so far, so a sighting of RecognizerAvailable comes
        // from the helper itself. This has to precede the explicit request at the end of the loop.
        EXPECT_EQ(helper.saw(Op::RecognizerAvailable), c.started);
        // The text read before the drawing is the page's, and the next page's is its own.
        for (const qint32 asked : {index, qint32(1 - index)}) {
            QString text;
            EXPECT_TRUE(worker::unpack(helper.ask(Op::Text, pack(quint32(1), asked)).body, text));
            EXPECT_EQ(text, local->text(asked));
        }
        // A recogniser started ahead answers as one started when asked.
        bool ready = false;
        // The value of ready is not checked, only that the answer unpacks into a bool.
        EXPECT_TRUE(worker::unpack(helper.ask(Op::RecognizerAvailable, {}).body, ready));
    }
}

}  // namespace
}  // namespace qrvn::platform
