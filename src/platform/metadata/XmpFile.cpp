#include "platform/metadata/XmpFile.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/FreeSpace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <mutex>

namespace qrvn::platform {

namespace {

// The toolkit locks each of its objects itself, and Exempi keeps its error code per
// thread: objects on different threads update their files at the same time. Only the
// observer tests set is shared.
std::mutex& observerLock()
{
    static std::mutex lock;
    return lock;
}

bool toolkitReady()
{
    static const bool ready = xmp_init();
    return ready;
}

// Set by tests only; read and called under observerLock().
std::function<void(const QString&)>& copyObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

void observeCopy(const QString& copy)
{
    const std::lock_guard lock(observerLock());
    if (copyObserver())
        copyObserver()(copy);
}

const char* namespaceUri(XmpFile::Namespace ns)
{
    switch (ns) {
    case XmpFile::Namespace::Tiff:
        return NS_TIFF;
    case XmpFile::Namespace::XmpBasic:
        return NS_XAP;
    case XmpFile::Namespace::DublinCore:
        return NS_DC;
    }
    return NS_XAP;
}

// A copy of `path` beside it, under a name that keeps a plain extension (the toolkit
// picks its format handler by extension first).
std::unique_ptr<QTemporaryFile> copyBeside(const QString& path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return nullptr;
    auto copy = std::make_unique<QTemporaryFile>(
        QFileInfo(path).absolutePath() + QStringLiteral("/.qrvn-xmp-XXXXXX") + plainSuffix(path));
    if (!copy->open())
        return nullptr;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        if (got < 0)
            return nullptr;
        if (got == 0)
            break;
        if (copy->write(buffer, got) != got)
            return nullptr;
    }
    if (!copy->flush())
        return nullptr;
    copy->close();
    return copy;
}

// The toolkit mirrors the native date tags (TIFF DateTime, EXIF DateTimeOriginal and
// DateTimeDigitized) into these properties when it opens a file and writes them back when it
// updates it. On the way in it drops a time's zero seconds ("T00:50"), or the whole time at
// midnight, and on the way out it pads what is missing with blanks: "2026:12:22 00:50:  ".
// Writing every time out in full before the update keeps the native tags as they were.
void spellDatesInFull(XmpPtr meta)
{
    struct Date
    {
        const char* uri;
        const char* name;
    };
    static constexpr Date dates[] = {{NS_XAP, "ModifyDate"},
                                     {NS_XAP, "CreateDate"},
                                     {NS_EXIF, "DateTimeOriginal"},
                                     {NS_EXIF, "DateTimeDigitized"},
                                     {NS_PHOTOSHOP, "DateCreated"}};
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)(?:T(\\d\\d):(\\d\\d)(?::(\\d\\d(?:\\.\\d+)?))?)?"
                       "(Z|[+-]\\d\\d:\\d\\d)?$"));
    for (const Date& date : dates) {
        XmpStringPtr value = xmp_string_new();
        uint32_t bits = 0;
        if (xmp_get_property(meta, date.uri, date.name, value, &bits)) {
            const QString text = QString::fromUtf8(xmp_string_cstr(value));
            const QRegularExpressionMatch m = form.match(text);
            auto part = [&](int n) {
                return m.captured(n).isEmpty() ? QStringLiteral("00") : m.captured(n);
            };
            if (m.hasMatch()) {
                const QString full = m.captured(1) + QLatin1Char('T') + part(2) + QLatin1Char(':') +
                                     part(3) + QLatin1Char(':') + part(4) + m.captured(5);
                if (full != text)
                    xmp_set_property(meta, date.uri, date.name, full.toUtf8().constData(), 0);
            }
        }
        xmp_string_free(value);
    }
}

}  // namespace

XmpFile::XmpFile(const QString& path) : m_path(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo info(m_path);
    if (info.isSymLink()) {
        m_error = QStringLiteral("%1 is a link: it is not updated").arg(path);
        return;
    }
    if (!info.isFile()) {
        m_error = QStringLiteral("%1 does not exist").arg(path);
        return;
    }
    // A format the toolkit does not know (a BigTIFF among them) it cannot write either:
    // no copy of it is made in vain.
    const XmpFileType format =
        toolkitReady() ? xmp_files_check_file_format(QFile::encodeName(m_path).constData())
                       : XMP_FT_UNKNOWN;
    if (toolkitReady() && format == XMP_FT_UNKNOWN) {
        m_error = QStringLiteral("the XMP toolkit does not know the format of %1").arg(path);
        return;
    }
    if (const QString shortage = platform::roomShortage(m_path, format == XMP_FT_TIFF ? 1 : 2);
        !shortage.isEmpty()) {
        m_lacksRoom = true;
        m_error = QStringLiteral("%1: %2").arg(path, shortage);
        return;
    }
    m_copy = copyBeside(m_path);
    if (!m_copy) {
        m_error = QStringLiteral("cannot copy %1 for updating").arg(path);
        return;
    }
    observeCopy(m_copy->fileName());
    if (!toolkitReady()) {
        m_error = QStringLiteral("the XMP toolkit could not be initialised");
        m_copy.reset();
        return;
    }
    m_file =
        xmp_files_open_new(QFile::encodeName(m_copy->fileName()).constData(), XMP_OPEN_FORUPDATE);
    if (!m_file) {
        m_error = QStringLiteral("the XMP toolkit cannot open %1 (error %2)")
                      .arg(path)
                      .arg(xmp_get_error());
        m_copy.reset();
        return;
    }
    m_meta = xmp_files_get_new_xmp(m_file);
    m_hadPacket = m_meta != nullptr;
    if (!m_meta)
        m_meta = xmp_new_empty();
    if (!m_meta) {
        m_error = QStringLiteral("the XMP toolkit cannot make a packet");
        close();
    }
}

QString XmpFile::roomShortage(const QString& path)
{
    const bool tiff = toolkitReady() && xmp_files_check_file_format(
                                            QFile::encodeName(path).constData()) == XMP_FT_TIFF;
    return platform::roomShortage(path, tiff ? 1 : 2);
}

void XmpFile::setCopyObserverForTesting(std::function<void(const QString& copy)> observer)
{
    const std::lock_guard lock(observerLock());
    copyObserver() = std::move(observer);
}

XmpFile::~XmpFile()
{
    close();
}

void XmpFile::close()
{
    if (m_meta)
        xmp_free(m_meta);
    m_meta = nullptr;
    if (m_file) {
        xmp_files_close(m_file, XMP_CLOSE_NOOPTION);
        xmp_files_free(m_file);
    }
    m_file = nullptr;
    m_copy.reset();
}

bool XmpFile::fail(const QString& what)
{
    m_error = QStringLiteral("%1 in %2 (error %3)").arg(what, m_path).arg(xmp_get_error());
    return false;
}

bool XmpFile::setProperty(Namespace ns, const QString& name, const QString& value)
{
    if (!isOpen())
        return false;
    if (!xmp_set_property(m_meta, namespaceUri(ns), name.toUtf8().constData(),
                          value.toUtf8().constData(), 0))
        return fail(QStringLiteral("cannot set %1").arg(name));
    return true;
}

bool XmpFile::setArray(Namespace ns, const QString& name, const QStringList& items, ArrayForm form)
{
    if (!isOpen())
        return false;
    const QByteArray propName = name.toUtf8();
    const char* uri = namespaceUri(ns);
    xmp_delete_property(m_meta, uri, propName.constData());
    const uint32_t arrayOptions =
        form == ArrayForm::Seq ? XMP_PROP_ARRAY_IS_ORDERED : XMP_PROP_VALUE_IS_ARRAY;
    for (const QString& item : items) {
        if (!xmp_append_array_item(m_meta, uri, propName.constData(), arrayOptions,
                                   item.toUtf8().constData(), 0))
            return fail(QStringLiteral("cannot add to %1").arg(name));
    }
    return true;
}

bool XmpFile::setLocalizedText(Namespace ns, const QString& name, const QString& value)
{
    if (!isOpen())
        return false;
    const QByteArray propName = name.toUtf8();
    const QByteArray text = value.toUtf8();
    const char* uri = namespaceUri(ns);
    if (xmp_set_localized_text(m_meta, uri, propName.constData(), "", "x-default", text.constData(),
                               0))
        return true;
    // A property of another form under that name (a plain text some writer left) is
    // replaced by a proper language alternative.
    xmp_delete_property(m_meta, uri, propName.constData());
    if (!xmp_set_localized_text(m_meta, uri, propName.constData(), "", "x-default",
                                text.constData(), 0))
        return fail(QStringLiteral("cannot set %1").arg(name));
    return true;
}

bool XmpFile::commit()
{
    if (!isOpen())
        return false;
    bool ok = true;
    spellDatesInFull(m_meta);
    if (!xmp_files_can_put_xmp(m_file, m_meta))
        ok = fail(QStringLiteral("the XMP toolkit cannot write XMP"));
    else if (!xmp_files_put_xmp(m_file, m_meta))
        ok = fail(QStringLiteral("the XMP toolkit could not put the packet"));
    // Closing is what writes the copy, in place: it is ours, and goes if this fails.
    if (ok) {
        if (!xmp_files_close(m_file, XMP_CLOSE_NOOPTION))
            ok = fail(QStringLiteral("the XMP toolkit could not write"));
        xmp_files_free(m_file);
        m_file = nullptr;
    }
    if (ok) {
        observeCopy(m_copy->fileName());
        if (replaceFile(m_copy->fileName(), m_path))
            m_copy->setAutoRemove(false);
        else
            ok = fail(QStringLiteral("cannot replace the file"));
    }
    close();
    return ok;
}

}  // namespace qrvn::platform
