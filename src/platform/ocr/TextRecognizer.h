#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace qrvn::platform {

class TesseractRecognizer;
class WorkerProcess;

// Printed-text recognition of a picture with tesseract and its English data ("eng",
// found in tesseract's own data folder; TESSDATA_PREFIX moves it).
//
// Tesseract runs either in this process or in a helper process (WorkerProcess) that the
// caller owns, with the same results. Through a helper, a picture that makes tesseract
// hang, abort or run out of memory costs that picture only: recognise() reports the
// failure, and the next call starts a fresh helper.
//
// Threads: an object holds one tesseract engine and is used by one thread at a time;
// give every thread its own object (a conversion run keeps one per worker in its
// WorkerResources). The engine is started on first use and kept, since starting it costs far more
// than one page. Tesseract's and leptonica's diagnostic output is silenced once for the
// whole process.
class TextRecognizer
{
public:
    // Tesseract in this process.
    TextRecognizer();
    // Tesseract in `worker`'s helper process; the worker must outlive this object and is
    // used on the same thread.
    explicit TextRecognizer(WorkerProcess& worker);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // True when the engine starts with the English data. Tried once per object (through a
    // helper, tried again after a helper that failed before it could answer).
    bool available();

    // The recognised text lines of `picture`, in tesseract's reading order, joined by "\n"
    // with no line end after the last; "" when nothing is recognised or the engine is not
    // available. Only lines of text blocks count (ruling lines and pictures that layout
    // analysis finds are left out); a text line whose text is empty still counts as a
    // line. The page is laid out automatically (columns, blocks). Transparent areas count
    // as white paper. `dotsPerInch` is the picture's resolution (0 when unknown: tesseract
    // then estimates it); pictures under 144 dpi are enlarged before recognition, which
    // keeps small print readable. When the helper failed on the picture, "" and *failed is
    // set to true (when given; false otherwise).
    QString recognise(const QImage& picture, int dotsPerInch, bool* failed = nullptr);

private:
    enum class State { Untried, Ready, Unavailable };

    std::unique_ptr<TesseractRecognizer> m_local;  // null when a helper recognises
    WorkerProcess* m_worker = nullptr;
    State m_state = State::Untried;  // of the helper's engine
};

}  // namespace qrvn::platform
