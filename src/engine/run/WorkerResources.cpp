/*
 * Keeps open readers in one slot per thread, found by thread id, and reopens a file only when its
 * path, modification time or size differs from the stored key. The lock covers the slot map and
 * the creation of the exiftool pool, which all threads share; a slot's contents need none, as only
 * its own thread reaches them.
 */
#include "engine/run/WorkerResources.h"

#include "platform/metadata/ExiftoolPool.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/image/TiffReader.h"
#include "platform/system/ToolLocator.h"

#include <QFileInfo>

namespace qrvn {

struct WorkerResources::Slot
{
    FileKey tiffKey;
    std::unique_ptr<platform::TiffReader> tiff;
    FileKey pdfKey;
    QString pdfPassword;
    std::unique_ptr<platform::PdfDocument> pdf;
    std::unique_ptr<platform::TextRecognizer> recognizer;
};

// Constructor and destructor are defined here because Slot is incomplete in the header, and
// unique_ptr needs the full type to delete it.
WorkerResources::WorkerResources() = default;
WorkerResources::~WorkerResources() = default;

WorkerResources::FileKey WorkerResources::keyOf(const QString& path)
{
    const QFileInfo info(path);
    return {path, info.lastModified(), info.size()};
}

WorkerResources::Slot& WorkerResources::slot()
{
    const std::lock_guard lock(m_lock);
    std::unique_ptr<Slot>& slot = m_slots[std::this_thread::get_id()];
    if (!slot)
        slot = std::make_unique<Slot>();
    return *slot;
}

platform::TiffReader* WorkerResources::tiff(const QString& path)
{
    Slot& s = slot();
    const FileKey key = keyOf(path);
    // A failed open leaves a null reader, so the next call tries again even with an equal key.
    // Opening another file destroys the previous reader, so pointers from earlier calls on this
    // thread must not be kept.
    if (!s.tiff || !(s.tiffKey == key)) {
        auto reader = std::make_unique<platform::TiffReader>();
        s.tiff = reader->open(path) ? std::move(reader) : nullptr;
        s.tiffKey = key;
    }
    return s.tiff.get();
}

const platform::PdfDocument* WorkerResources::pdf(const QString& path, const QString& password)
{
    Slot& s = slot();
    const FileKey key = keyOf(path);
    // The password is part of the match, so a corrected one reopens the file. A document that
    // stays locked is still returned; callers check isLocked().
    if (!s.pdf || !(s.pdfKey == key) || s.pdfPassword != password) {
        s.pdf = platform::PdfDocument::open(path);
        if (s.pdf && s.pdf->isLocked())
            s.pdf->unlock(password);
        s.pdfKey = key;
        s.pdfPassword = password;
    }
    return s.pdf.get();
}

platform::TextRecognizer& WorkerResources::recognizer()
{
    Slot& s = slot();
    if (!s.recognizer)
        s.recognizer = std::make_unique<platform::TextRecognizer>();
    return *s.recognizer;
}

platform::ExiftoolPool& WorkerResources::exiftool()
{
    const std::lock_guard lock(m_lock);
    if (!m_exiftool)
        m_exiftool = std::make_unique<platform::ExiftoolPool>(platform::ToolLocator::exiftool());
    return *m_exiftool;
}

}  // namespace qrvn
