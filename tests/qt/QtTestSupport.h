#pragma once

#include "platform/Messages.h"

#include <functional>
#include <string>
#include <vector>

namespace quillbox::qt::test {

// A hidden window's owner that records every message it gets and answers with Answer.
struct TRecordingWindow
{
    void WndProc(TMessage& message)
    {
        Received.push_back(message);
        if (OnMessage)
            OnMessage(message);
        message.Result = Answer;
    }
    TWndMethod Method() { return TWndMethod::Of<&TRecordingWindow::WndProc>(this); }

    std::vector<TMessage> Received;
    std::uint32_t Answer = 0;
    std::function<void(TMessage&)> OnMessage;
};

} // namespace quillbox::qt::test
