#include "console_log.h"

#include <cstdio>

#include "vlm_core/inputfile.h"
#include "vlm_core/textconv.h"

namespace vlm {

namespace {
// One message is one line: control characters (from file names or file
// content) are shown escaped, never sent to the terminal as they are.
void PrintLine(const std::wstring& text) {
    std::string line = ToUtf8(EscapeControls(text));
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
}  // namespace

void CLog_CONSOLE::Add(uint32_t, const std::wstring& text) { PrintLine(text); }

void CLog_CONSOLE::AddList(uint32_t type, const std::vector<std::wstring>& texts) {
    for (const auto& t : texts) Add(type, t);
}

void CLog_CONSOLE::AddRange(uint32_t type, TextIterator first, TextIterator last) {
    for (; first != last; ++first) Add(type, *first);
}

void CCLI::ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t) {
    PrintLine(caption + L" : " + text);
}

std::shared_ptr<ILog> MakeConsoleLog() { return std::make_shared<CLog_CONSOLE>(); }
std::shared_ptr<IUI> MakeConsoleUI() { return std::make_shared<CCLI>(); }

}  // namespace vlm
