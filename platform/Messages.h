// Message numbers and the synchronous "send" seam between a worker and the
// window that started it.
#pragma once

#include <cstdint>

namespace tessara {

constexpr unsigned kWmApp = 0x8000;

// Worker status text; wParam -> std::string (text), lParam -> int (status).
constexpr unsigned kMsgWorkerStatus = kWmApp + 3;
// Worker progress; wParam -> int (percent 0..100), lParam -> std::string (text).
constexpr unsigned kMsgWorkerProgress = kWmApp + 4;
// Progress window's cancel button to the run's owner; both -> int 0.
constexpr unsigned kMsgCancelRun = kWmApp + 6;

// Receiver of a worker's messages. Send returns when the receiver has handled
// the message: the pointers are valid only during the call.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual long Send(unsigned message, void* wParam, void* lParam) = 0;
};

}  // namespace tessara
