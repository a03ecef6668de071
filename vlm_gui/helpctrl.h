#pragma once
// The help viewer of the windowed program: the toolkit's HTML help, showing
// the help book "VLM4.htb" that the build writes beside the program (the
// topics and the metric list made from the metric catalogue). Without the
// book a clear message is logged instead; asking for help never fails the
// program.

#include <memory>
#include <string>

class wxHtmlHelpController;

namespace vlm
{

class CHelpController_HTML
{
public:
    CHelpController_HTML();
    ~CHelpController_HTML();

    // Loads the help book; true when it exists and could be read.
    bool Initialize(const std::wstring& help_file);
    // The book's contents page.
    bool DisplayContents();
    // The topic whose page, keyword or title matches the keyword; the
    // contents page when none does.
    bool DisplaySection(const std::wstring& keyword);

    const std::wstring& get_HelpFile() const { return m_HelpFile; }
    // The toolkit's controller (null until a book was loaded).
    wxHtmlHelpController* get_Controller() const { return m_Controller.get(); }

private:
    bool IsLoaded();
    std::wstring m_HelpFile;
    std::unique_ptr<wxHtmlHelpController> m_Controller;
};

}  // namespace vlm
