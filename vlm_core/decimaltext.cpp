// Decimal text of real values that reads back exactly (see decimaltext.h).

#include "decimaltext.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vlm {

std::wstring ExactDecimalText(double value, int min_decimals) {
    // Wide enough for every double in fixed form with 17 decimals.
    char buf[400];
    for (int decimals = std::max(0, min_decimals); decimals <= 17; ++decimals) {
        const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        if (written.ec != std::errc()) break;
        double back = 0.0;
        const auto read = std::from_chars(buf, written.ptr, back);
        if (read.ec == std::errc() && read.ptr == written.ptr && back == value)
            return std::wstring(buf, written.ptr);
    }
    // Values too small for 17 decimals, NaN and the infinities: the shortest
    // text that reads back.
    const auto written = std::to_chars(buf, buf + sizeof buf, value);
    return std::wstring(buf, written.ptr);
}

}  // namespace vlm
