#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

// The protocol between the engine and its qrvn-worker helpers. One request at a time: the
// engine sends a request, the helper answers it with a message of the same type (or with
// Refused), and nothing else crosses the channel. WorkerChannel frames the messages; each
// body is a QDataStream stream (version Qt 6.4) of the fields listed with its type below.
// Pictures travel in shared memory blocks passed along with their message, described by an
// ImageHeader (SharedImage.h). Passwords travel in the channel only, never on a command
// line or in an environment.
//
// The engine opens with Hello; a helper that answers with another version is not used.
namespace qrvn::platform::worker {

constexpr quint32 kProtocolVersion = 4;
constexpr quint32 kHelloMagic = 0x5152564E;  // "QRVN"

enum class Op : quint16 {
    Hello = 1,     // quint32 magic, quint32 version -> quint32 magic, quint32 version, qint64 pid
    Open = 2,      // quint32 document, QString path -> qint32 PdfError, bool locked, qint32 pages
    Unlock = 3,    // quint32 document, QString password -> bool unlocked, qint32 pages
    PageSize = 4,  // quint32 document, qint32 index -> QSizeF points
    // quint32 document, qint32 index, double dpi, bool antialias, bool bilevel, bool rgb32,
    // bool for recognition, qint64 maximum pixels,
    // quint32 block, QList<quint32> gone blocks, with the block (when its number is not 0)
    // to render into; the helper keeps its mapping of a block by number until told it is
    // gone -> qint32 PdfError, ImageHeader, bool in the block; when the error is None and
    // the picture did not fit the block, with a new block holding it
    Render = 5,
    Text = 6,                 // quint32 document, qint32 index -> QString text
    Close = 7,                // quint32 document -> nothing
    RecognizerAvailable = 8,  // nothing -> bool
    // qint32 dpi, ImageHeader, quint32 block, with the picture's block: a block of its own
    // (number 0), or one of the engine's blocks that a rendering came in, whose mapping the
    // helper keeps by its number as for Render -> QString text
    Recognise = 9,
    // quint32 document, qint32 index, double dpi, bool antialias, bool bilevel, bool rgb32,
    // QRect region (pixels of the page at dpi), quint32 block, QList<quint32> gone blocks,
    // with the block as for Render -> the answer of Render, of the region's picture alone
    RenderRegion = 16,
    Refused = 0xFFFF,  // answer only: QString reason; the request made no sense to the helper
};

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// The body of a message holding `fields`, in order.
template <typename... Fields> QByteArray pack(const Fields&... fields)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    (stream << ... << fields);
    return body;
}

// Reads `fields` from `body`; false unless the body holds exactly them.
template <typename... Fields> bool unpack(const QByteArray& body, Fields&... fields)
{
    QDataStream stream(body);
    stream.setVersion(kStreamVersion);
    (stream >> ... >> fields);
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

}  // namespace qrvn::platform::worker
