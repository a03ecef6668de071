// The program's exceptions and the numbered message catalogue.
#pragma once

#include <exception>
#include <string>

// A failure that stops an analysis; carries a wide message for the user.
class vlm_exception : public std::exception {
public:
    vlm_exception(const std::wstring& prefix, const std::wstring& detail);
    vlm_exception(const vlm_exception&) = default;
    vlm_exception& operator=(const vlm_exception&) = default;
    const std::wstring& get_Message() const { return m_Message; }
    virtual ~vlm_exception() = default;

private:
    std::wstring m_Message;
};

// A user's request to cancel the running analysis.
class user_interruption : public vlm_exception {
public:
    explicit user_interruption(const std::wstring& detail = std::wstring());
};

// The census met a class twice (most likely no-data equal to background).
class duplicate_class_in_census : public vlm_exception {
public:
    explicit duplicate_class_in_census(const std::wstring& detail);
};

// The census exceeded its class limit.
class too_many_classes_in_layer : public vlm_exception {
public:
    explicit too_many_classes_in_layer(const std::wstring& detail);
};

namespace vlm {
// The catalogue text of a message id; "Unknown message ID = %d" otherwise.
std::wstring GetMessageText(int32_t id);
}  // namespace vlm
