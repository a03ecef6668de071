#include "messagelist.h"

#include "vlm_services.h"

namespace vlm {

void AddMessage(MessageList& list, int32_t severity, const std::wstring& text, bool condition) {
    if (condition) list.push_back(Message{severity, text});
}

void AddMessageFront(MessageList& list, int32_t severity, const std::wstring& text, bool condition) {
    if (condition) list.push_front(Message{severity, text});
}

void FlushMessages(const MessageList& list) {
    auto log = get_Log();
    if (!log) return;
    for (const Message& m : list) log->Add(static_cast<uint32_t>(m.severity), m.text);
}

}  // namespace vlm
