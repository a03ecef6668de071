// Appends text to the end of a result file through a shared mapping of the
// file, copied on all cores: the pages of a large file are first written by
// many threads at once rather than one after the other by one writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vlm {

class CMappedAppend {
public:
    CMappedAppend() = default;
    ~CMappedAppend();
    CMappedAppend(const CMappedAppend&) = delete;
    CMappedAppend& operator=(const CMappedAppend&) = delete;

    // Takes the file over from the stream, at the stream's end (the stream
    // is flushed first); false when the file cannot be opened for this, or
    // the system offers no such mapping.
    bool Begin(std::ofstream& stream, const std::wstring& path);
    // Appends the parts, one after the other; false, with nothing appended,
    // when the file cannot be extended (its room is reserved first, so a
    // full disk is met here and never while copying) or mapped.
    bool Append(const std::vector<std::pair<const char*, size_t>>& parts);
    // Hands the file back to the stream, which goes on at the new end.
    void End();
    bool active() const { return m_Fd >= 0; }

private:
    std::ofstream* m_Stream = nullptr;
    int m_Fd = -1;
    uint64_t m_End = 0;
};

}  // namespace vlm
