#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/WorkerChannel.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace qrvn::platform {

class PdfDocument;
enum class PdfError;
class TextRecognizer;

// The helper's side of the protocol: answers the engine's requests one at a time, reading
// documents with poppler (PdfDocument in this process) and pictures with tesseract
// (TextRecognizer in this process), and keeping both open between requests. Runs on the
// helper's main thread.
class WorkerServer
{
public:
    // What a request is about, for a hook that runs before it is served.
    struct Request
    {
        worker::Op op = worker::Op::Refused;
        QString fileName;  // of the document asked about; "" for none
        int page = 0;      // 1-based page asked about; 0 for none
    };
    using Hook = std::function<void(const Request&)>;

    explicit WorkerServer(UniqueFd channel, Hook beforeEachRequest = {});
    ~WorkerServer();

    // Serves until the engine closes the channel (returns 0) or sends what is not a frame
    // (returns 1).
    int run();

private:
    struct MappedBlock;

    WorkerMessage answer(const WorkerMessage& request);
    WorkerMessage answerDocument(const WorkerMessage& request);
    WorkerMessage answerPicture(const WorkerMessage& request);
    WorkerMessage answerRenderRegion(PdfDocument& document, const QString& fileName,
                                     const QByteArray& fields, const UniqueFd& engineBlock);
    // The answer `op` to a rendering: `draw` renders a picture of `bytes` bytes, into the
    // engine's block `blockId` (passed as `engineBlock`) where it fits, else into a new block.
    WorkerMessage rendered(worker::Op op, quint32 blockId, const UniqueFd& engineBlock,
                           qint64 bytes, const std::function<QImage(PdfError*)>& draw);
    // The recogniser, started (waiting for a start begun ahead to end).
    TextRecognizer& recognizer();
    // Before page `index` of document `id` is drawn for text recognition: reads its text,
    // kept for the text request that follows, and when it has none and no recogniser has
    // been made yet, starts one on a thread of its own while the page is drawn.
    void startRecognizerFor(quint32 id, const PdfDocument& document, int index);
    // The text of page `index` of document `id`: the one kept from its drawing, or read now.
    QString pageText(quint32 id, const PdfDocument& document, int index);
    // The engine's block `id`, passed as `fd`, mapped here: kept from an earlier request or
    // mapped now. Null when it cannot be mapped.
    MappedBlock* block(quint32 id, int fd);
    // Drops the mapping of block `id`; with `keepMapped` only forgets it (something of this
    // process still uses the memory).
    void forgetBlock(quint32 id, bool keepMapped);

    WorkerChannel m_channel;
    Hook m_hook;
    std::map<quint32, std::unique_ptr<PdfDocument>> m_documents;  // by the engine's number
    std::unique_ptr<TextRecognizer> m_recognizer;
    std::thread m_recognizerStart;  // starting m_recognizer while a page is drawn
    struct KeptText
    {
        quint32 document = 0;
        int index = 0;
        QString text;
    };
    std::optional<KeptText> m_keptText;  // of the page drawn last for recognition
    // The engine's blocks mapped here, the last used first; a few at most.
    std::vector<std::pair<quint32, std::unique_ptr<MappedBlock>>> m_blocks;
    std::set<quint32> m_spoiled;  // blocks something else of this process took: never used
};

}  // namespace qrvn::platform
