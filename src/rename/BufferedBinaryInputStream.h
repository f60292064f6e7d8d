#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace qrvn {

// A read-ahead byte reader: serves one byte at a time from a chunk read from a file or
// from bytes in memory. One owner, one thread.
class BufferedBinaryInputStream
{
public:
    static constexpr qint64 DefaultBufferSize = 131072;

    // Opens `path` for reading; isOpen() is false when it cannot be opened.
    static std::unique_ptr<BufferedBinaryInputStream> open(const QString& path,
                                                           qint64 bufferSize = DefaultBufferSize);
    // Reads a copy of `bytes`.
    static std::unique_ptr<BufferedBinaryInputStream>
    fromBytes(const QByteArray& bytes, qint64 bufferSize = DefaultBufferSize);
    ~BufferedBinaryInputStream();

    bool isOpen() const;
    QString errorString() const;
    // The read position is at or past the end.
    bool eof() const { return position() >= length(); }
    qint64 length() const;
    qint64 position() const { return m_lastFilePosition + m_offsetInBuffer; }
    // Moves the read point; a position inside the current chunk costs no read.
    void setPosition(qint64 position);
    // The next byte; 0 at the end, where the position stays.
    quint8 readUInt8();
    // A read of the device failed (the rest of the input is missing).
    bool readFailed() const { return m_readFailed; }
    void close();

private:
    BufferedBinaryInputStream(std::unique_ptr<QIODevice> device, qint64 bufferSize);
    void refill();

    std::unique_ptr<QIODevice> m_device;
    QByteArray m_buffer;
    qint64 m_bufferSize;
    qint64 m_lastFilePosition = 0;
    qint64 m_offsetInBuffer = 0;
    bool m_readFailed = false;
};

}  // namespace qrvn
