/*
 * Builds the core's exception types, each storing one wide message made of a fixed prefix followed
 * by the caller's detail, and maps numeric message ids to fixed texts. GetMessageText looks the id
 * up in kMessages and falls back to a generated text when there is no entry.
 */
#include "vlm_exception.h"

#include <cstdint>
#include <string>

// Prefix and detail are joined with nothing in between, so any separator such as ": " has to be
// part of the prefix.
vlm_exception::vlm_exception(const std::wstring& prefix, const std::wstring& detail)
    : std::exception(), m_Message(prefix + detail) {}

user_interruption::user_interruption(const std::wstring& detail)
    : vlm_exception(L"Analysis interrupted by user.", detail) {}

duplicate_class_in_census::duplicate_class_in_census(const std::wstring& detail)
    : vlm_exception(L"Class census error. Most likely caused by NODATA and BACKGROUND having the same value: ",
                    detail) {}

too_many_classes_in_layer::too_many_classes_in_layer(const std::wstring& detail)
    : vlm_exception(L"Too many classes in layer: ", detail) {}

namespace vlm {

namespace {
// The index is the message id. Entries 0 and 17 are null, so those ids get the fallback text.
// Texts with %s or %d are returned with the placeholder unfilled.
const wchar_t* const kMessages[] = {
    nullptr,
    L"ID",
    L"IDX",
    L"Name",
    L"Enabled",
    L"Border",
    L"Background",
    L"Output",
    L"Class descriptor file export failed.",
    L"Class descriptor file import failed.",
    L"Table file import failed.",
    L"Table file export failed.",
    L"Missing or invalid header.",
    L"Data row count not matching table header size.",
    L"Some data rows not matching table header size.",
    L"No classes in table match current landscape.",
    L"Mismatched classes found in imported table: %s",
    nullptr,  // 17 has no text
    L"Multiple instances of the same class encountered in header.",
    L"Cannot open model file [%s]",
    L"No landscape layer to save.",
    L"No open model to save into.",
    L"Wrong value entered. Similarity values can only be between 0 and 1.",
    L"Cannot write model file.",
    L"Model cannot run without an input layer, please select one first.",
    L"No level selected for the analysis, please select at least one level.",
    L"No metrics selected for the patch level.",
    L"No metrics selected for the class level.",
    L"No metrics selected for the landscape level.",
    L"Starting run %d.",
    L"Run %d ended.",
    L"Preparing to analyze file:",
    L"Preparation completed successfully.",
    L"Preparation failed.",
    L"Loading model:",
    L"Checking model consistency",
    L"Wrong number or layers in the batch list. This analysis type only supports single layer runs.",
    L"No point table provided for the analysis. Please correct the sampling parameters and try again.",
    L"No point grid provided for the analysis. Please correct the sampling parameters and try again.",
    L"No tile grid provided for the analysis. Please correct the sampling parameters and try again.",
};
// Taken from the array itself, so texts appended at the end become valid ids with no other change;
// the 40 entries give ids 1 to 39.
constexpr int32_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);
}  // namespace

std::wstring GetMessageText(int32_t id) {
    // The range is checked before indexing. For example, ids 0, 17, 40 and -5 all give "Unknown
    // message ID = " followed by the id.
    if (id > 0 && id < kMessageCount && kMessages[id] != nullptr) return kMessages[id];
    return L"Unknown message ID = " + std::to_wstring(id);
}

}  // namespace vlm
