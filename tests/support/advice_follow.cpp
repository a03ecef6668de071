// Following an advice the console program prints through GDAL's own
// programs, shared by the console tests of no-data values and of units.
#include "support/advice_follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>

namespace fs = std::filesystem;

namespace vlmtest {

// Words are parted only by the space character. Either kind of quote copies everything up to the
// next quote of the same kind, backslashes included. The flag any lets an empty quoted word such
// as '' still count as a word.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool any = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '\'' || c == '"') {
            const size_t end = command.find(c, i + 1);
            // An unclosed quote gives no words at all, so RunGdalCommand then fails its check of
            // at least three words.
            if (end == std::string::npos) return {};
            word += command.substr(i + 1, end - i - 1);
            i = end;
            any = true;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
            any = true;
        } else if (c == ' ') {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

fs::path RunGdalCommand(std::string command, const fs::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& fill) {
    // Every "<folder of yours>" is replaced, but each hole of fill only at its first occurrence; a
    // missing hole fails the test, yet the command still runs.
    command = std::regex_replace(command, std::regex("<folder of yours>"), folder.u8string());
    for (const auto& [hole, value] : fill) {
        const size_t at = command.find(hole);
        EXPECT_NE(at, std::string::npos) << command;
        if (at != std::string::npos) command.replace(at, hole.size(), value);
    }
    std::vector<std::string> words = Words(command);
    EXPECT_GE(words.size(), 3u) << command;
    if (words.size() < 3) return {};
    const std::string program = words.front();
    const std::string target = words.back();
    const std::string source = words[words.size() - 2];
    std::vector<char*> argv;
    // argv holds the words between the program and the last two, null-terminated as the GDAL
    // option parsers take it; its pointers point into words, which must outlive the options built
    // from them.
    for (size_t i = 1; i + 2 < words.size(); ++i) argv.push_back(words[i].data());
    argv.push_back(nullptr);
    GDALAllRegister();
    GDALDatasetH src = GDALOpen(source.c_str(), GA_ReadOnly);
    EXPECT_NE(src, nullptr) << source;
    if (!src) return {};
    GDALDatasetH out = nullptr;
    if (program == "gdalwarp") {
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
        EXPECT_NE(options, nullptr) << command;
        int usage_error = 0;
        // One source dataset and no existing destination handle, so gdalwarp creates target
        // itself.
        if (options) out = GDALWarp(target.c_str(), nullptr, 1, &src, options, &usage_error);
        GDALWarpAppOptionsFree(options);
    } else {
        EXPECT_EQ(program, "gdal_translate") << command;
        GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
        EXPECT_NE(options, nullptr) << command;
        if (options) out = GDALTranslate(target.c_str(), src, options, nullptr);
        GDALTranslateOptionsFree(options);
    }
    EXPECT_NE(out, nullptr) << command;
    // Closing the output writes it out before the caller reads the copy at the returned path.
    if (out) GDALClose(out);
    GDALClose(src);
    return out ? fs::path(target) : fs::path();
}

std::string Between(const std::string& message, const std::string& from, const std::vector<std::string>& ends) {
    const size_t bgn = from.empty() ? 0 : message.find(from);
    if (bgn == std::string::npos) return std::string();
    const size_t at = bgn + from.size();
    size_t end = std::string::npos;
    // Taking the minimum over npos and each find keeps the earliest end that is present; ends that
    // are absent are ignored unless all of them are.
    for (const std::string& e : ends) end = std::min(end, message.find(e, at));
    return end == std::string::npos ? std::string() : message.substr(at, end - at);
}

std::map<std::string, std::string> LandValues(const fs::path& land) {
    std::ifstream in(land);
    std::string head, row;
    std::getline(in, head);
    std::getline(in, row);
    std::map<std::string, std::string> values;
    std::stringstream h(head), r(row);
    std::string name, value;
    // Only the header and the first data row are read, paired by position until the shorter runs
    // out; trimming strips spaces only.
    while (std::getline(h, name, ',') && std::getline(r, value, ',')) {
        const auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        values[trim(name)] = trim(value);
    }
    return values;
}

fs::path FollowUnitsAdvice(const std::string& message, bool declares_degrees, const fs::path& folder,
                           const std::string& code, double size) {
    fs::create_directories(folder);
    if (declares_degrees) {
        const std::string declare = Between(message, "If they are degrees, declare them first (", {")"});
        EXPECT_FALSE(declare.empty()) << message;
        // The declaration is run with no holes filled and must produce its copy before the
        // reprojection is tried.
        if (declare.empty() || RunGdalCommand(declare, folder).empty()) return fs::path();
    }
    const std::string warp =
        Between(message, declares_degrees ? "reproject it with " : "Reproject it with ", {": -r near"});
    EXPECT_FALSE(warp.empty()) << message;
    if (warp.empty()) return fs::path();
    // Signed bytes are declared in a second command.
    const size_t then = warp.find(", then ");
    // The first command gets the projection code and the cell size; "%.17g" prints the size with
    // enough digits to read it back unchanged.
    fs::path copy = RunGdalCommand(warp.substr(0, then), folder,
                                   {{"EPSG:<code>", code}, {"<size> <size>", CPLSPrintf("%.17g %.17g", size, size)}});
    // The text after ", then " (7 characters) runs only when the first command produced a copy,
    // and its target becomes the returned path.
    if (!copy.empty() && then != std::string::npos) copy = RunGdalCommand(warp.substr(then + 7), folder);
    return copy;
}

}  // namespace vlmtest
