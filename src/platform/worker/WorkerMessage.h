#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/WorkerProtocol.h"

#include <QByteArray>

namespace qrvn::platform {

// One message of the helper protocol: its type, its body (WorkerProtocol.h lists the
// fields) and the shared memory block that goes with it, if any (owned).
struct WorkerMessage
{
    worker::Op op = worker::Op::Refused;
    QByteArray body;
    UniqueFd block;
};

}  // namespace qrvn::platform
