#include "vlm_version.h"

namespace vlm {

namespace {
ProgramKind& DefaultKind() {
    static ProgramKind kind = ProgramKind::Console;
    return kind;
}
}  // namespace

// Both programs are built from one source at once: the About box and the
// console banner name the same release and build, whichever program asks.
CVLM_Version::CVLM_Version(ProgramKind /*kind*/) {
    m_Version = std::wstring(L"Velmora v4.2.1") + L".612 [built on 2020-04-17]";
    m_BuildDate = L"2020-04-17";
    m_BuildNumber = 612;
    m_Copyright = L"Copyright (C) 2012-2020 the Velmora developers. All rights reserved.";
}

std::shared_ptr<IVLM_Version> create_Version() { return std::make_shared<CVLM_Version>(DefaultKind()); }

std::shared_ptr<IVLM_Version> create_Version(ProgramKind kind) { return std::make_shared<CVLM_Version>(kind); }

// The windowed program selects its own version texts at start-up.
void set_DefaultProgramKind(ProgramKind kind) { DefaultKind() = kind; }

}  // namespace vlm
