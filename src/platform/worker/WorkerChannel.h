#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/WorkerMessage.h"

#include <QByteArray>

#include <vector>

namespace qrvn::platform {

// One end of the channel between the engine and a helper: a connected local stream socket.
// Each message is a frame: the length of what follows (32 bits, big-endian), the message
// type (16 bits, big-endian), then the body. A shared memory block goes along as a passed
// descriptor (SCM_RIGHTS) with the frame's first byte. A frame longer than kMaxFrame is
// malformed, so a broken peer cannot make the other side allocate without bound.
//
// Used by one thread at a time. Writes never raise SIGPIPE: a peer that is gone shows as a
// failed send() or a Closed read.
class WorkerChannel
{
public:
    static constexpr qint64 kMaxFrame = qint64(256) * 1024 * 1024;

    WorkerChannel() = default;
    explicit WorkerChannel(UniqueFd socket);

    bool isOpen() const { return m_socket.valid(); }
    int fd() const { return m_socket.get(); }
    // Closes the socket: the peer reads end of file.
    void close();

    // Sends `message` whole, waiting while the socket is full. False when the peer is gone.
    bool send(const WorkerMessage& message);

    enum class Read { Pending, Message, Closed, Malformed };
    // Takes in what has arrived without waiting. Message: a whole message was there and is
    // now in `message`; Pending: more is to come; Closed: the peer has gone; Malformed: what
    // came is not a frame.
    Read readAvailable(WorkerMessage& message);
    // Waits as long as it takes for one whole message, the peer's end or a malformed frame.
    Read receive(WorkerMessage& message);

private:
    Read takeFrame(WorkerMessage& message);

    UniqueFd m_socket;
    QByteArray m_buffer;             // bytes of frames not yet taken
    std::vector<UniqueFd> m_blocks;  // descriptors received with them
};

}  // namespace qrvn::platform
