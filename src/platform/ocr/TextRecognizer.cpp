#include "platform/ocr/TextRecognizer.h"

#include "platform/ocr/TesseractRecognizer.h"
#include "platform/worker/SharedBlockPool.h"
#include "platform/worker/SharedImage.h"
#include "platform/worker/WorkerProcess.h"

namespace qrvn::platform {

TextRecognizer::TextRecognizer() : m_local(std::make_unique<TesseractRecognizer>()) {}

TextRecognizer::TextRecognizer(WorkerProcess& worker) : m_worker(&worker) {}

TextRecognizer::~TextRecognizer() = default;

bool TextRecognizer::available()
{
    if (m_local)
        return m_local->available();
    if (m_state == State::Untried) {
        // Tesseract starts in the helper here: give it the time of a recognition.
        const std::optional<WorkerMessage> reply = m_worker->call(
            {worker::Op::RecognizerAvailable, {}, {}}, m_worker->limits().recogniseMs(0));
        bool ready = false;
        if (!reply || !worker::unpack(reply->body, ready))
            return false;
        m_state = ready ? State::Ready : State::Unavailable;
    }
    return m_state == State::Ready;
}

QString TextRecognizer::recognise(const QImage& picture, int dotsPerInch, bool* failed)
{
    if (failed)
        *failed = false;
    if (m_local)
        return m_local->recognise(picture, dotsPerInch);
    if (picture.isNull() || !available())
        return {};
    // A page the helper drew is read where it lies, in the block the helper drew it into;
    // any other picture goes in a block of its own.
    ImageHeader header;
    auto [blockId, block] = m_worker->blocks().holding(picture.constBits());
    if (blockId != 0)
        SharedImage::describe(picture, &header);
    else
        block = SharedImage::share(picture, &header);
    WorkerMessage request{worker::Op::Recognise, {}, std::move(block)};
    request.body = worker::pack(qint32(dotsPerInch), header, blockId);
    const qint64 pixels = qint64(picture.width()) * picture.height();
    const std::optional<WorkerMessage> reply =
        request.block.valid() ? m_worker->call(request, m_worker->limits().recogniseMs(pixels))
                              : std::nullopt;
    QString text;
    if (!reply || !worker::unpack(reply->body, text)) {
        if (failed)
            *failed = true;
        return {};
    }
    return text;
}

}  // namespace qrvn::platform
