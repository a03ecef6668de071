// Real values written as decimal text for a user or a file to read back:
// the text stands for the very value held, never for a value near it.
#pragma once

#include <string>

namespace vlm {

// A real number as decimal text that reads back as the very same value: at
// least min_decimals decimals (the form such values have always been shown
// and written in), more only where the value needs them, so that 772.2167
// never stands for 772.216705007334. Independent of the locale.
std::wstring ExactDecimalText(double value, int min_decimals);

}  // namespace vlm
