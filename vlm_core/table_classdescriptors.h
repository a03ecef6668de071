// Class descriptors of a landscape layer and their file (".vds").
//
// One descriptor per census class from index 2 (the background class) on:
// the class name, whether the class takes part in the analysis (enabled),
// whether it is treated as background, and whether it is the layer's own
// background class. The table is built from the layer's census with
// generated names ("cls_<value>") and can be overlaid by a class descriptor
// file, a comma-separated text table:
//
//     ID, Name, Enabled, IsBackground
//     1, forest, true, false
//     ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

class ICensus;
template <typename T>
class ILayer_INFO;

class IClassDescriptor {
public:
    virtual int32_t get_ID() const = 0;        // class value (as the census holds it)
    virtual int32_t get_Idx() const = 0;       // class index in the census
    virtual std::wstring get_Name() const = 0;
    virtual bool is_Enabled() const = 0;
    virtual bool is_Background() const = 0;
    virtual bool is_LayerBackground() const = 0;
    virtual void set_Name(const std::wstring& name) = 0;
    virtual void set_Enabled(bool enabled) = 0;
    virtual void set_Background(bool background) = 0;
    virtual void set_LayerBackground(bool layer_background) = 0;
    virtual ~IClassDescriptor() = default;
};

using ClassDescriptorPtr = std::shared_ptr<IClassDescriptor>;
using ClassDescriptorVector = std::vector<ClassDescriptorPtr>;

// A new descriptor: enabled, with the given background flag, not the layer's background.
std::shared_ptr<IClassDescriptor> CreateClassDescriptor(int32_t class_value, int32_t class_idx,
                                                        const std::wstring& name, bool background);

class ITable_ClassDescriptors {
public:
    // Same as get_DescriptorByIdx.
    virtual ClassDescriptorPtr get_Descriptor(int32_t class_idx) const = 0;
    // |class_idx| must lie in [get_IdxBegin(), get_IdxEnd()).
    virtual ClassDescriptorPtr get_DescriptorByIdx(int32_t class_idx) const = 0;
    // The descriptor of |class_value|, or empty when the layer has no such class.
    virtual ClassDescriptorPtr get_DescriptorByID(int32_t class_value) const = 0;
    virtual int32_t get_IdxBegin() const = 0;
    virtual int32_t get_IdxEnd() const = 0;
    // Writes the class descriptor file; 1 success, 10 failure (logged).
    virtual int32_t WriteClassDescriptors(const std::wstring& path) const = 0;
    // Overlays the descriptors with a class descriptor file; 1 success, 10 failure (logged).
    virtual int32_t ReadClassDescriptors(const std::wstring& path) = 0;
    virtual int32_t ReservedA() = 0;
    virtual int32_t ReservedB() = 0;
    // The last class descriptor file read to its end.
    virtual std::wstring get_FilePath() const = 0;
    virtual void set_FilePath(const std::wstring& path) = 0;
    // The descriptors from get_IdxBegin() on, sorted by class value (ascending).
    virtual ClassDescriptorVector get_SortedDescriptors() const = 0;
    // Descriptors that are enabled and not background.
    virtual int32_t CountActiveClasses() const = 0;
    // Class indices of the descriptors flagged background, in index order.
    virtual std::vector<int32_t> get_BackgroundIndices() const = 0;
    virtual ~ITable_ClassDescriptors() = default;
};

// The class descriptor table of a layer: one descriptor per census class from
// index 2 on, named "cls_<value>"; the class whose value equals
// |background_value| is background and the layer's background. When
// |class_property_file| is not empty it is read on top (its status is ignored;
// its messages go to the log). The census is only read here.
std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const ICensus& census,
                                                                      int32_t background_value,
                                                                      const std::wstring& class_property_file);
std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const std::shared_ptr<ICensus>& census,
                                                                      int32_t background_value,
                                                                      const std::wstring& class_property_file);
// The same from a layer's census and its layer information (background value
// and class property file).
std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const std::shared_ptr<ICensus>& census,
                                                                      const ILayer_INFO<int32_t>& layer_info);

// Line handling shared by the class descriptor and square table files.
namespace tabletext {
// Removes blanks, tabs, carriage returns and other white space at both ends.
std::wstring Trim(const std::wstring& text);
bool IsSpace(wchar_t c);
// Reads a single-byte (or UTF-8) text file and splits it at line feeds; each
// line trimmed; a UTF-8 byte-order mark at the start is skipped. False when
// the file cannot be opened or read; a file refused for what it is (a named
// pipe, a device, larger than kMaxTextFileBytes) also sets refusal to the
// log line that says why.
bool ReadTrimmedLines(const std::wstring& path, std::vector<std::wstring>& lines, std::wstring* refusal = nullptr);
// Replaces the file with the text (UTF-8). False when it cannot be opened or
// written, with two lines logged: "Cannot write <what>: <path>" and the
// save's own reason, which names the file too.
bool WriteTextFile(const std::wstring& path, const std::wstring& text, const wchar_t* what);
// Case-insensitive (ASCII) comparisons.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
}  // namespace tabletext

}  // namespace vlm
