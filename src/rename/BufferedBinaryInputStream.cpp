/*
 * Serves single bytes from a device by holding one chunk of it, whose first byte lies at
 * m_lastFilePosition. The factories open the device before the constructor loads the first chunk,
 * and readUInt8 loads the next once that is used up. In ordinary reading the device's own position
 * sits at the chunk's end, so refill carries on from there without a seek.
 */
#include "rename/BufferedBinaryInputStream.h"

#include <QBuffer>
#include <QFile>

namespace qrvn {

BufferedBinaryInputStream::BufferedBinaryInputStream(std::unique_ptr<QIODevice> device,
                                                     qint64 bufferSize)
    : m_device(std::move(device)), m_bufferSize(bufferSize < 1 ? DefaultBufferSize : bufferSize)
{
    if (m_device->isOpen())
        refill();
}

BufferedBinaryInputStream::~BufferedBinaryInputStream() = default;

std::unique_ptr<BufferedBinaryInputStream> BufferedBinaryInputStream::open(const QString& path,
                                                                           qint64 bufferSize)
{
    auto file = std::make_unique<QFile>(path);
    // A failed open is not reported here: the closed device keeps the reason for isOpen and
    // errorString.
    file->open(QIODevice::ReadOnly);
    return std::unique_ptr<BufferedBinaryInputStream>(
        new BufferedBinaryInputStream(std::move(file), bufferSize));
}

std::unique_ptr<BufferedBinaryInputStream>
BufferedBinaryInputStream::fromBytes(const QByteArray& bytes, qint64 bufferSize)
{
    auto buffer = std::make_unique<QBuffer>();
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return std::unique_ptr<BufferedBinaryInputStream>(
        new BufferedBinaryInputStream(std::move(buffer), bufferSize));
}

bool BufferedBinaryInputStream::isOpen() const
{
    return m_device->isOpen();
}

QString BufferedBinaryInputStream::errorString() const
{
    return m_device->errorString();
}

qint64 BufferedBinaryInputStream::length() const
{
    return m_device->isOpen() ? m_device->size() : 0;
}

void BufferedBinaryInputStream::refill()
{
    m_lastFilePosition = m_device->pos();
    m_buffer = m_device->read(m_bufferSize);
    m_offsetInBuffer = 0;
    // A read that brings nothing before the end means the rest cannot be had.
    if (m_buffer.isEmpty() && m_lastFilePosition < m_device->size()) {
        // Jumping to the end makes eof() true, so a loop that reads until eof() stops instead of
        // retrying.
        m_readFailed = true;
        m_lastFilePosition = m_device->size();
    }
}

void BufferedBinaryInputStream::setPosition(qint64 position)
{
    // The chunk's end counts as inside: with 10 bytes loaded from position 100, position 110 gives
    // offset 10 and the next read refills.
    if (position >= m_lastFilePosition && position <= m_lastFilePosition + m_buffer.size()) {
        m_offsetInBuffer = position - m_lastFilePosition;
        return;
    }
    if (!m_device->isOpen() || !m_device->seek(position))
        return;
    refill();
}

quint8 BufferedBinaryInputStream::readUInt8()
{
    if (!m_device->isOpen())
        return 0;
    if (m_offsetInBuffer >= m_buffer.size())
        refill();
    if (eof() || m_offsetInBuffer >= m_buffer.size())
        return 0;
    return static_cast<quint8>(m_buffer.at(m_offsetInBuffer++));
}

void BufferedBinaryInputStream::close()
{
    m_device->close();
}

}  // namespace qrvn
