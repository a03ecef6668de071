// The console program's log and user dialogue.
#pragma once

#include <memory>

#include "vlm_core/vlm_services.h"

namespace vlm {

// Prints every message, whatever its type, as one line on standard output.
class CLog_CONSOLE : public ILog {
public:
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override;
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override;
    void Add(uint32_t type, const std::wstring& text) override;
};

// Asks nothing: answers with fixed placeholder texts and prints messages.
class CCLI : public IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override {
        return L"a_folder_name";
    }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return L"a_file_name";
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override;
};

std::shared_ptr<ILog> MakeConsoleLog();
std::shared_ptr<IUI> MakeConsoleUI();

}  // namespace vlm
