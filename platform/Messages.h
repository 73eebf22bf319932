// SPDX-License-Identifier: MIT
// Message numbers and the synchronous "send" seam between a worker and the
// window that started it.
#pragma once

#include <cstdint>
#include <string>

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

    // A status or progress message whose reply the sender does not need, its
    // text and number by value. The receiver handles it in order with every
    // other message, with wParam and lParam laid out as for Send, but may do
    // so after Post has returned, from copies. This one sends at once.
    virtual void Post(unsigned message, const std::string& text, int value) {
        std::string t = text;
        int v = value;
        if (message == kMsgWorkerProgress) Send(message, &v, &t);
        else Send(message, &t, &v);
    }
    // Returns once every message posted before has been handled.
    virtual void Flush() {}
};

}  // namespace tessara
