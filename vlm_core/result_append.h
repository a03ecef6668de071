// Appends text to the end of a result file with positional writes through a
// descriptor of its own: large blocks go to the file in one call each, with
// no stream buffer in between and no mapping whose pages must be faulted in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vlm {

class CFileAppend {
public:
    CFileAppend() = default;
    ~CFileAppend();
    CFileAppend(const CFileAppend&) = delete;
    CFileAppend& operator=(const CFileAppend&) = delete;

    // Takes the file over from the stream, at the stream's end (the stream
    // is flushed first); false when the file cannot be opened for this.
    bool Begin(std::ofstream& stream, const std::wstring& path);
    // Appends the parts, one after the other; false when they could not all
    // be written. The end stays where it was then: whatever the failed call
    // left past it is written over by the next writer.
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
