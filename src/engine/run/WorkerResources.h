#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace qrvn {

namespace platform {
enum class PdfError;
class PdfDocument;
class TextRecognizer;
class TiffReader;
}  // namespace platform

// Readers and recognisers that the workers of one run keep between pages: each thread
// gets its own set (they are not thread-safe), so the pages of one input share an open
// file without sharing a reader. The run owns them and frees them after its workers have
// stopped; nothing lives in thread-local storage, which a pool thread would tear down
// only after the run (or the process) has gone.
//
// PDF files and text recognition are read in a helper process per thread (qrvn-worker,
// found beside the program; WorkerProcess), kept from page to page and file to file and
// replaced when it fails. Without the helper program they are read in this process, and a
// warning says so once.
class WorkerResources
{
public:
    WorkerResources();
    ~WorkerResources();

    // The calling thread's TIFF reader opened on `path`, or null when the file cannot be
    // opened. A file changed on disk since it was opened is opened afresh.
    platform::TiffReader* tiff(const QString& path);
    // The calling thread's document for `path`, unlocked with `password` when locked;
    // null when it cannot be opened (the reason in *error when given: ReaderFailed when the
    // helper failed).
    const platform::PdfDocument* pdf(const QString& path, const QString& password,
                                     platform::PdfError* error = nullptr);
    // The calling thread's text recogniser.
    platform::TextRecognizer& recognizer();

private:
    struct FileKey
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileKey& other) const = default;
    };
    struct Slot;
    Slot& slot();
    static FileKey keyOf(const QString& path);

    const QString m_workerProgram;  // "": read in this process
    std::mutex m_lock;
    std::map<std::thread::id, std::unique_ptr<Slot>> m_slots;
};

}  // namespace qrvn
