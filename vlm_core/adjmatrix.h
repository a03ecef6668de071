// The class adjacency table of a whole-landscape run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

class IAdjMatrix {
public:
    virtual int32_t get_ID() const = 0;          // the run number
    virtual std::wstring get_Text() const = 0;   // the adjacency text
    virtual ~IAdjMatrix() = default;
};

class CAdjMatrix : public IAdjMatrix {
public:
    CAdjMatrix(int32_t run, const std::wstring& text);
    int32_t get_ID() const override { return m_Run; }
    std::wstring get_Text() const override;

private:
    int32_t m_Run;
    std::wstring m_Text;
};

std::shared_ptr<IAdjMatrix> CreateAdjMatrix(int32_t run, const std::wstring& text);

}  // namespace vlm
