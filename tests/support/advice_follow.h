// Following an advice the console program prints, as a user would: its GDAL
// commands run through GDAL's own programs, one by one, into a folder of the
// user's, and the landscape line of the run of the copy read back.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gdal.h>

namespace vlmtest {

// The band types GDAL writes: a no-data value the type cannot hold (0: none,
// the type holds every number), and whether a map of its every value is tried.
struct BandType {
    const char* name;
    GDALDataType type;
    bool signed_bytes;
    double outside;
    bool every;
};

inline const BandType kBandTypes[] = {
    {"byte", GDT_Byte, false, -9999.0, true},     {"sbyte", GDT_Byte, true, 200.0, true},
    {"uint16", GDT_UInt16, false, -1.0, true},    {"int16", GDT_Int16, false, 99999.0, true},
    {"uint32", GDT_UInt32, false, -1.0, false},   {"int32", GDT_Int32, false, 1e10, false},
    {"uint64", GDT_UInt64, false, 0.0, false},    {"int64", GDT_Int64, false, 0.0, false},
    {"float32", GDT_Float32, false, 1e39, false}, {"float64", GDT_Float64, false, 0.0, false},
    {"cint16", GDT_CInt16, false, 99999.0, true}, {"cint32", GDT_CInt32, false, 1e10, false},
    {"cfloat32", GDT_CFloat32, false, 1e39, false}, {"cfloat64", GDT_CFloat64, false, 0.0, false},
};

// The words of a command in a message as a POSIX shell parts them: blanks
// part them, quotes hold a word with blanks (single quotes everything as it
// stands), a backslash outside quotes keeps the character after it.
std::vector<std::string> Words(const std::string& command);

// Runs a gdalwarp or gdal_translate command as printed, through GDAL's own
// programs, its "<folder of yours>" being |folder| and each hole of |fill|
// filled in; the copy's path (empty when the command did not run).
std::filesystem::path RunGdalCommand(std::string command, const std::filesystem::path& folder,
                                     const std::vector<std::pair<std::string, std::string>>& fill = {});

// The text of |message| from |from| on (from its start where empty) up to
// the first of |ends|; empty when either is missing.
std::string Between(const std::string& message, const std::string& from, const std::vector<std::string>& ends);

// The landscape line's values by column name.
std::map<std::string, std::string> LandValues(const std::filesystem::path& land);

// Follows the units advice of |message| into |folder|: the declaration of
// degrees first where |declares_degrees| (a map without a coordinate
// system), then the reprojection, in one or two commands, the projection
// |code| and the cell size |size| filled in. The copy's path; empty, after a
// failure naming the step, when a step is missing or did not run.
std::filesystem::path FollowUnitsAdvice(const std::string& message, bool declares_degrees,
                                        const std::filesystem::path& folder, const std::string& code, double size);

}  // namespace vlmtest
