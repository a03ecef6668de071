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
    // Through LogAdd, so that a capture open on this thread holds them in their order.
    for (const Message& m : list) LogAdd(static_cast<uint32_t>(m.severity), m.text);
}

}  // namespace vlm
