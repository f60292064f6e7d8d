#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryFile;

struct _Xmp;
struct _XmpFile;

namespace qrvn::platform {

// One image file (JPEG, PNG, TIFF and the other formats the XMP toolkit knows) opened
// through Exempi to update its XMP packet. A file that has no packet gets a new one, so
// the properties set here reach the file either way.
//
// The toolkit works on a private copy made beside the file and updates that copy in
// place (its own "safe" update would write a second full copy beside it, and can leave a
// half-rewritten file behind when it fails); commit() renames the updated copy over the
// file (with the file's permissions). Until then, and whenever anything fails, the file
// stays exactly as it was. A TIFF thus takes one copy of room on its disk; JPEG and PNG,
// which the toolkit rewrites through a temporary file of its own, two. When the disk
// cannot hold that, the object does not open and lacksRoom() says so.
//
// The toolkit is initialised once per process; objects on different threads work at the
// same time, without a lock of the process (the toolkit locks each of its objects, and
// Exempi keeps its error per thread); one object belongs to one thread. A link is
// refused (the object does not open): the file it points to is never updated.
class XmpFile
{
public:
    enum class Namespace {
        Tiff,        // http://ns.adobe.com/tiff/1.0/ (prefix tiff)
        XmpBasic,    // http://ns.adobe.com/xap/1.0/ (prefix xmp)
        DublinCore,  // http://purl.org/dc/elements/1.1/ (prefix dc)
    };
    enum class ArrayForm { Bag, Seq };

    // Opens `path` for update, letting the toolkit detect the format; a file of a format
    // it does not know is not opened (nor copied). isOpen() tells whether that worked;
    // every other call fails on an object that is not open.
    explicit XmpFile(const QString& path);
    // Closes and removes the copy; the file keeps what was not committed.
    ~XmpFile();
    XmpFile(const XmpFile&) = delete;
    XmpFile& operator=(const XmpFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // True when the object did not open because the file's disk cannot hold the copies
    // an update takes; errorString() names the file and says how much is missing.
    bool lacksRoom() const { return m_lacksRoom; }

    // "" when the disk of `path` holds what updating it takes (see the class), else the
    // reason (see roomShortage in FreeSpace.h). Nothing is opened for writing.
    static QString roomShortage(const QString& path);

    // For tests: `observer` is called with the private copy's path once it is made and
    // again once the toolkit has written it, just before it replaces the file; an empty
    // function ends that. Called on the updating thread, one call at a time.
    static void setCopyObserverForTesting(std::function<void(const QString& copy)> observer);
    // True when the toolkit found metadata in the file: an XMP packet, or for JPEG and
    // TIFF native tags that it reconciles into XMP. A freshly written PNG has none.
    bool hadPacket() const { return m_hadPacket; }

    // A simple text property; an existing value is replaced. The toolkit's standard
    // aliases apply: tiff:Artist lands in dc:creator, tiff:Copyright in dc:rights,
    // tiff:Software in xmp:CreatorTool, xmp:Description in dc:description.
    bool setProperty(Namespace ns, const QString& name, const QString& value);
    // Replaces the whole array `name` by `items` (an empty list removes it).
    bool setArray(Namespace ns, const QString& name, const QStringList& items,
                  ArrayForm form = ArrayForm::Bag);
    // The x-default entry of a language alternative (dc:rights, dc:description, ...).
    bool setLocalizedText(Namespace ns, const QString& name, const QString& value);

    // Writes the packet and puts the updated file in place. False when the toolkit cannot
    // put XMP into this kind of file or the update failed; the file is then unchanged.
    // The object is closed either way.
    bool commit();

    // The last failure, for logs and tests.
    const QString& errorString() const { return m_error; }

private:
    bool fail(const QString& what);
    void close();

    _XmpFile* m_file = nullptr;
    _Xmp* m_meta = nullptr;
    bool m_hadPacket = false;
    bool m_lacksRoom = false;
    QString m_path;  // the file, as an absolute path
    std::unique_ptr<QTemporaryFile> m_copy;
    QString m_error;
};

}  // namespace qrvn::platform
