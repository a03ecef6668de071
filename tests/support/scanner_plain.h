// The plain twin of the patch labelling (tests only).
#pragma once

#include <memory>

#include "vlm_core/scanner.h"

namespace vlm {

class IModel_CAT;
class IProgressReporter;

std::shared_ptr<IScanner> CreatePlainScanner(const std::shared_ptr<IModel_CAT>& model,
                                             const std::shared_ptr<IProgressReporter>& progress);

}  // namespace vlm
