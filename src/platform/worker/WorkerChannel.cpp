/*
 * Turns a stream socket, which keeps no message boundaries, into whole messages with an optional
 * descriptor. send() writes one frame, however many calls that takes. Reading gathers bytes in
 * m_buffer and descriptors in m_blocks, and takeFrame() cuts a message from them once its last
 * byte is there. readAvailable() returns when the socket runs dry, while receive() polls and tries
 * again.
 */
#include "platform/worker/WorkerChannel.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace qrvn::platform {

namespace {

#if defined(MSG_NOSIGNAL)
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;  // the socket carries SO_NOSIGPIPE instead
#endif
#if defined(MSG_CMSG_CLOEXEC)
constexpr int kCloseOnExec = MSG_CMSG_CLOEXEC;
#else
constexpr int kCloseOnExec = 0;
#endif

// The length counts the type and the body but not itself: a body of 10 bytes gives a length of 12
// and a frame of 16.
constexpr int kHeader = 6;  // length and type
constexpr int kMaxBlocks = 4;

// Waits without a time limit and starts over when a signal interrupts it. A hang-up or socket
// error also ends the wait with true; the caller's next send or read then reports it.
bool waitFor(int fd, short events)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int n = poll(&entry, 1, -1);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

WorkerChannel::WorkerChannel(UniqueFd socket) : m_socket(std::move(socket)) {}

// Frames and descriptors not yet taken are dropped too, and later reads return Closed.
void WorkerChannel::close()
{
    m_socket.reset();
    m_buffer.clear();
    m_blocks.clear();
}

bool WorkerChannel::send(const WorkerMessage& message)
{
    if (!isOpen() || message.body.size() + 2 > kMaxFrame)
        return false;
    QByteArray frame(kHeader, Qt::Uninitialized);
    qToBigEndian(quint32(message.body.size() + 2), frame.data());
    qToBigEndian(quint16(message.op), frame.data() + 4);
    frame += message.body;

    qsizetype sent = 0;
    bool blockSent = !message.block.valid();
    // A stream socket may accept only part of the frame, so each pass sends the rest from `sent`
    // on.
    while (sent < frame.size()) {
        iovec part{frame.data() + sent, size_t(frame.size() - sent)};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        // Attached again on each try until one call succeeds, because an interrupted or refused
        // call has passed nothing.
        if (!blockSent) {
            std::memset(control, 0, sizeof control);
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* passed = CMSG_FIRSTHDR(&header);
            passed->cmsg_level = SOL_SOCKET;
            passed->cmsg_type = SCM_RIGHTS;
            passed->cmsg_len = CMSG_LEN(sizeof(int));
            const int fd = message.block.get();
            std::memcpy(CMSG_DATA(passed), &fd, sizeof fd);
        }
        const ssize_t n = sendmsg(m_socket.get(), &header, kNoSignal);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(m_socket.get(), POLLOUT))
                    return false;
                continue;
            }
            return false;
        }
        // Any success has carried the descriptor with it; attaching it to the remaining pieces
        // would pass it more than once.
        blockSent = true;
        sent += n;
    }
    return true;
}

WorkerChannel::Read WorkerChannel::takeFrame(WorkerMessage& message)
{
    if (m_buffer.size() < 4)
        return Read::Pending;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked as soon as the four length bytes are in, before any of the body is waited for. A
    // length under 2 has no room for the type.
    if (length < 2 || length > kMaxFrame)
        return Read::Malformed;
    if (m_buffer.size() < 4 + qsizetype(length))
        return Read::Pending;
    message.op = worker::Op(qFromBigEndian<quint16>(m_buffer.constData() + 4));
    message.body = m_buffer.mid(kHeader, qsizetype(length) - 2);
    m_buffer.remove(0, 4 + qsizetype(length));
    // One block at most goes with a message; anything more is dropped (closed).
    message.block = m_blocks.empty() ? UniqueFd() : std::move(m_blocks.front());
    m_blocks.clear();
    return Read::Message;
}

WorkerChannel::Read WorkerChannel::readAvailable(WorkerMessage& message)
{
    if (!isOpen())
        return Read::Closed;
    for (;;) {
        // Buffered bytes come first, as one read can bring several frames. Those left in m_buffer
        // do not make the socket readable, so a caller that polls fd() has to call again until it
        // gets Pending.
        const Read framed = takeFrame(message);
        if (framed != Read::Pending)
            return framed;
        char bytes[64 * 1024];
        iovec part{bytes, sizeof bytes};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxBlocks)];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // MSG_DONTWAIT keeps this call from blocking even when the socket itself is a blocking
        // one.
        const ssize_t n = recvmsg(m_socket.get(), &header, MSG_DONTWAIT | kCloseOnExec);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Read::Pending : Read::Closed;
        }
        // Each descriptor is already open in this process, so it goes into a UniqueFd at once,
        // before any return below could leak it.
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                // Copied bytewise because the control data need not be aligned for an int.
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                m_blocks.emplace_back(fd);
            }
        }
        // End of stream. Whole frames were handed out before this read, so what remains in
        // m_buffer is at most a cut-off one.
        if (n == 0)
            return Read::Closed;
        m_buffer.append(bytes, qsizetype(n));
    }
}

WorkerChannel::Read WorkerChannel::receive(WorkerMessage& message)
{
    for (;;) {
        // Read before waiting: a frame already in m_buffer would otherwise sit there while poll()
        // waits for new bytes.
        const Read read = readAvailable(message);
        if (read != Read::Pending)
            return read;
        if (!waitFor(m_socket.get(), POLLIN))
            return Read::Closed;
    }
}

}  // namespace qrvn::platform
