// Ordered findings of one validation, flushed to the log by the validation's own rule.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace vlm {

struct Message {
    int32_t severity;
    std::wstring text;
};

using MessageList = std::deque<Message>;

// Appends (severity, text) at the back when condition is true.
void AddMessage(MessageList& list, int32_t severity, const std::wstring& text, bool condition);
// Puts (severity, text) at the front when condition is true.
void AddMessageFront(MessageList& list, int32_t severity, const std::wstring& text, bool condition);
// Passes every entry, front to back, to the process log; entries stay.
void FlushMessages(const MessageList& list);

}  // namespace vlm
