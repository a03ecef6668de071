// Version, build date and copyright texts of the two programs.
#pragma once

#include <memory>
#include <string>

namespace vlm {

class IVLM_Version {
public:
    virtual std::wstring get_Version() = 0;
    virtual std::wstring get_BuildDate() = 0;
    virtual std::wstring get_Copyright() = 0;
    virtual ~IVLM_Version() = default;
};

enum class ProgramKind { Windowed, Console };

class CVLM_Version : public IVLM_Version {
public:
    explicit CVLM_Version(ProgramKind kind);
    std::wstring get_Version() override { return m_Version; }
    std::wstring get_BuildDate() override { return m_BuildDate; }
    std::wstring get_Copyright() override { return m_Copyright; }

private:
    std::wstring m_Version;
    std::wstring m_BuildDate;
    int m_BuildNumber;
    std::wstring m_Copyright;
};

// The version object of this program (see set_DefaultProgramKind), or of the given one.
std::shared_ptr<IVLM_Version> create_Version();
std::shared_ptr<IVLM_Version> create_Version(ProgramKind kind);
// Chooses which program's texts create_Version() gives (console by default).
void set_DefaultProgramKind(ProgramKind kind);

}  // namespace vlm
