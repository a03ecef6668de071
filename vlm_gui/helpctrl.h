#pragma once
// The help viewer of the windowed program. The help file ("VLM4.chm") is
// looked for beside the program; it is handed to the desktop's viewer for
// its file type. Without the file (or without a viewer) a clear message is
// logged instead; asking for help never fails the program.

#include <string>

namespace vlm
{

class CHelpController_CHM
{
public:
    // Remembers the help file; true when it exists.
    bool Initialize(const std::wstring& help_file);
    // The contents page (the whole file).
    bool DisplayContents();
    // The section for a keyword; the viewer opens the file at its start.
    bool DisplaySection(const std::wstring& keyword);

    const std::wstring& get_HelpFile() const { return m_HelpFile; }

private:
    bool Show();
    std::wstring m_HelpFile;
};

}  // namespace vlm
