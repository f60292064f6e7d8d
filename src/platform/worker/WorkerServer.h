#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/WorkerChannel.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace qrvn::platform {

class PdfDocument;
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
    WorkerMessage answer(const WorkerMessage& request);
    WorkerMessage answerDocument(const WorkerMessage& request);
    WorkerMessage answerPicture(const WorkerMessage& request);
    TextRecognizer& recognizer();

    WorkerChannel m_channel;
    Hook m_hook;
    std::map<quint32, std::unique_ptr<PdfDocument>> m_documents;  // by the engine's number
    std::unique_ptr<TextRecognizer> m_recognizer;
};

}  // namespace qrvn::platform
