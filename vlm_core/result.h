// One stored metric value of a standard result set: the run that made it,
// its kind and the text shown for it in the result grids and result files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

// Kinds of result values.
enum ResultKind : int32_t {
    rkReal = 1,          // a real value, "%12.4f"
    rkName = 2,          // an index into the owner's name table, printed as the name
    rkWhole = 3,         // a whole number held as a real, "%12d"
    rkNotAvailable = 4,  // "N/A"
};

// Turns a name index of a value into the name it stands for.
class StringDecoder {
public:
    virtual std::wstring DecodeIndex(int32_t index) const;            // base: "OOPS"
    virtual std::wstring DecodeText(const std::wstring& text) const;  // base: the text unchanged
    virtual ~StringDecoder() = default;
};

class IResult {
public:
    virtual int32_t GetRunNumber() const = 0;
    virtual int32_t GetType() const = 0;
    // The printed text. Width -1 asks for the default widths (12 for real and
    // whole values, names and "N/A" unpadded); any other width pads every kind
    // to at least that many characters. The text is kept: asking again with
    // width -1, or with the length of the kept text, answers it unchanged.
    // Throws (boost::numeric::bad_numeric_cast) when a whole number does not
    // fit into 32 bits; the owner prints "ERR" then.
    virtual std::wstring Format(const StringDecoder& decoder, int32_t width) = 0;
    virtual ~IResult() = default;
};

typedef std::shared_ptr<IResult> IResultPtr;

class CResult : public IResult {
public:
    CResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex);

    int32_t GetRunNumber() const override { return m_RunNumber; }
    int32_t GetType() const override { return m_Kind; }
    std::wstring Format(const StringDecoder& decoder, int32_t width) override;

    double get_Value() const { return m_Value; }
    int32_t get_NameIndex() const { return m_NameIndex; }

private:
    int32_t m_RunNumber;
    int32_t m_Kind;
    double m_Value;
    int32_t m_NameIndex;
    bool m_TextMade = false;
    std::wstring m_Text;
};

// The 32-bit whole number of a kind-3 value, truncated toward zero; throws
// boost::numeric::bad_numeric_cast (or its overflow kinds) when it does not fit.
int32_t ResultWholeNumber(double value);

// Values of kinds 1, 3 and 4 (name index 0).
IResultPtr CreateResult(int32_t runNumber, int32_t kind, double value);
// Values of kind 2.
IResultPtr CreateResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex);

}  // namespace vlm
