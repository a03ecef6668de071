// Identifying a raster file's format before a data type is trusted with it.

#include "raster_format.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_priv.h>

#include "iodrv_builtin.h"
#include "iodrv_gdal.h"
#include "iodrv_raw.h"
#include "library_name.h"
#include "vlm_core/census.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/parallel.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

// The formats GDAL names for a file that a built-in type reads as its own:
// under a raw type, a headerless grid beside a header file of its own (the
// raw type reads those cells as well); under the ASCII type, a text of
// numbers, which GDAL takes for gridded XYZ points.
// A header there states the cell type, whose width must be the raw type's.
struct OwnFormats {
    const wchar_t* idf;
    int cell_bytes;  // 0: the file's cells are text
    std::vector<std::string> formats;
};
const OwnFormats kOwnFormats[] = {
    {L"IDF_ASCII", 0, {"XYZ"}},
    {L"IDF_8BIT", 1, {"EHdr", "ENVI"}},
    {L"IDF_16BIT", 2, {"EHdr", "ENVI"}},
    {L"IDF_32BIT", 4, {"EHdr", "ENVI"}},
};

bool IsOwnFormat(const IIODrv& chosen, const std::string& name) {
    const std::wstring idf = chosen.get_IDF();
    for (const OwnFormats& own : kOwnFormats)
        if (idf == own.idf) return std::find(own.formats.begin(), own.formats.end(), name) != own.formats.end();
    return false;
}

// Bytes a cell of the type's files takes; 0 for text or a GDAL type.
int OwnCellBytes(const IIODrv& driver) {
    const std::wstring idf = driver.get_IDF();
    for (const OwnFormats& own : kOwnFormats)
        if (idf == own.idf) return own.cell_bytes;
    return 0;
}

// The formats whose header lies beside the grid's own bytes: the header
// describes them, and nothing of the file is header.
const char* const kHeaderBeside[] = {"EHdr", "ENVI", "GenBin"};

bool IsHeaderBeside(const std::string& format) {
    return std::any_of(std::begin(kHeaderBeside), std::end(kHeaderBeside),
                       [&format](const char* name) { return format == name; });
}

// What the header beside a headerless grid states, as the format's own GDAL
// driver reads it: the cell type, the shape, and where and how the cells
// lie; with the header's text, whose lines are quoted as they stand.
struct HeaderStatement {
    std::string format;
    GDALDataType type = GDT_Unknown;
    int rows = 0;
    int cols = 0;
    int bands = 0;
    bool has_layout = false;
    GDALDataset::RawBinaryLayout layout;
    std::string text;
    std::optional<double> nodata;  // the band's, from the header or the metadata beside it
    std::wstring metadata_file;    // the metadata file GDAL read beside the grid, as a message names it
    bool signed_bytes = false;     // EHdr's "PIXELTYPE SIGNEDINT" of 8 bits, which GDAL reads as bytes
    unsigned long long file_bytes = 0;  // the size of the grid GDAL opened with the header
};

// What GDAL made of the header beside a grid: its statement, or why GDAL
// could not read it as the grid's description (a clause quoting GDAL's own
// words where it gave some).
struct HeaderReading {
    std::optional<HeaderStatement> statement;
    std::wstring reason;
    std::wstring refusal;  // why the map was not read with its side files; nothing else is set then
};

// GDAL's failures while one lives, in its words; nothing is printed.
class GDALFailures {
public:
    GDALFailures() { CPLPushErrorHandlerEx(&GDALFailures::Take, this); }
    ~GDALFailures() { CPLPopErrorHandler(); }
    GDALFailures(const GDALFailures&) = delete;
    GDALFailures& operator=(const GDALFailures&) = delete;

    // The first failure that says more than that no format took the file.
    std::string Reason() const {
        for (const std::string& text : m_Texts)
            if (text.find("not recognized as a supported file format") == std::string::npos) return text;
        return std::string();
    }

private:
    static void CPL_STDCALL Take(CPLErr type, CPLErrorNum, const char* text) {
        auto* self = static_cast<GDALFailures*>(CPLGetErrorHandlerUserData());
        if (self && type >= CE_Failure && text && *text) self->m_Texts.emplace_back(text);
    }
    std::vector<std::string> m_Texts;
};

// The names the header formats look for beside the grid, in their order and
// in any letter case, of the entries that stand there.
std::vector<std::string> HeaderNames(const CLibraryFile& file) {
    const std::string leaf = file.Name().substr(file.Name().rfind('/') + 1);
    const size_t dot = leaf.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
    return file.BesideNamed({stem + ".hdr", leaf + ".hdr"});
}

// The text of the header GDAL read beside the grid, read again by its own
// name through the walked folder. GDAL is never asked for the dataset's list
// of files: that wakes its search for overviews and masks, which opens files
// that other files name. A header GDAL read that cannot be read whole again
// sets |unread| (a clause naming it): what it states would go unchecked.
std::string HeaderText(const CLibraryFile& file, std::wstring& unread) {
    const std::map<std::string, vlm::FileStamp> read = file.SidesRead();
    std::string text;
    for (const std::string& name : HeaderNames(file)) {
        if (read.count(name) == 0) continue;
        std::wstring why;
        if (file.ReadBeside(name, vlm::kMaxTextFileBytes, text, &why)) break;
        text.clear();
        if (!why.empty() && unread.empty())
            unread = vlm::wfmt(L"GDAL reads its header %s, and %s", vlm::EscapeControls(file.BesideShown(name)), why);
    }
    if (text.size() > 65536) text.resize(65536);
    return text;
}

// An ENVI header's line that starts with a blank outside a braced value:
// GDAL takes the blank for part of the key and skips what the line states
// (an indented "data type" leaves the cells read as bytes). Empty when none.
std::string IndentedLine(const HeaderStatement& header) {
    if (header.format != "ENVI") return std::string();
    std::istringstream lines(header.text);
    std::string line;
    int depth = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool indented = depth == 0 && !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
                              line.find_first_not_of(" \t") != std::string::npos;
        if (indented) return line;
        for (char c : line) depth += c == '{' ? 1 : c == '}' && depth > 0 ? -1 : 0;
    }
    return std::string();
}

// The header of |format| as GDAL reads it, or GDAL's reason when it reads
// it with a failure or not at all (a cell type it does not know, a line
// past the length it reads). Neither when the file does not open for
// another reason.
HeaderReading ReadHeaderStatement(const std::wstring& path, const std::string& format) {
    HeaderReading reading;
    std::string reason;
    {
        const GDALFailures failures;
        const OpenDataset ds = OpenReadOnly(path, format);
        reason = failures.Reason();
        if (!ds && !ds.refusal.empty()) {
            reading.refusal = ds.refusal;
            reason.clear();
        }
        if (ds && GDALGetRasterCount(ds.get()) >= 1) {
            HeaderStatement& statement = reading.statement.emplace();
            GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
            statement.format = format;
            statement.type = GDALGetRasterDataType(band);
            statement.rows = GDALGetRasterYSize(ds.get());
            statement.cols = GDALGetRasterXSize(ds.get());
            statement.bands = GDALGetRasterCount(ds.get());
            statement.has_layout = GDALDataset::FromHandle(ds.get())->GetRawBinaryLayout(statement.layout);
            statement.text = HeaderText(*ds.file, reading.refusal);
            statement.file_bytes = static_cast<unsigned long long>(ds.file->Status().st_size);
            int has_nodata = 0;
            const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
            if (has_nodata) statement.nodata = nodata;
            for (const auto& side : ds.file->SidesRead()) {
                std::string leaf = side.first;
                std::transform(leaf.begin(), leaf.end(), leaf.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (leaf.size() > 8 && leaf.compare(leaf.size() - 8, 8, ".aux.xml") == 0)
                    statement.metadata_file = ds.file->BesideShown(side.first);
            }
            const char* pixel = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
            statement.signed_bytes = pixel && std::string(pixel) == "SIGNEDBYTE";
            // ENVI's reader says where it stopped reading the header and
            // opens what it read; other formats' words on an opened file are
            // about files beside it, which read as they did.
            if (format != "ENVI") reason.clear();
            else reason = failures.Reason();
            const std::string indented = IndentedLine(statement);
            if (reason.empty() && !indented.empty())
                reading.reason = L"its line \"" + vlm::EscapeControls(vlm::FromUtf8(indented)) +
                                 L"\" starts with a blank, and GDAL does not read what it states";
        }
        if (!reason.empty()) {
            std::wstring said = ds.file->Shown(vlm::FromUtf8(reason));
            while (!said.empty() && (said.back() == L'.' || said.back() == L' ' || said.back() == L'\n'))
                said.pop_back();
            reading.reason = L"GDAL says \"" + vlm::EscapeControls(said) + L"\"";
        }
    }
    if (!reading.refusal.empty()) reading.reason.clear();
    if (!reading.reason.empty() || !reading.refusal.empty()) reading.statement.reset();
    CPLErrorReset();
    return reading;
}

// The header's line that states |key|, as it stands but for the blanks
// around it; empty when no line does. ENVI writes "key = value", the
// others "KEY value"; neither minds the case.
std::string StatedLine(const HeaderStatement& header, const std::string& key) {
    const bool envi = header.format == "ENVI";
    std::istringstream lines(header.text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t bgn = line.find_first_not_of(" \t\r");
        if (bgn == std::string::npos) continue;
        const size_t end = line.find_last_not_of(" \t\r");
        line = line.substr(bgn, end + 1 - bgn);
        if (line.size() < key.size() || !std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        const size_t after = line.find_first_not_of(" \t", key.size());
        if (envi ? after != std::string::npos && line[after] == '='
                 : after != std::string::npos && after > key.size())
            return line;
    }
    return std::string();
}

// The header's lines that state the keys, quoted and joined ("NBITS 16" and
// "PIXELTYPE UNSIGNEDINT"); |otherwise| when it states none of them.
std::wstring Quoted(const HeaderStatement& header, const std::vector<std::string>& keys,
                    const std::wstring& otherwise) {
    std::wstring said;
    for (const std::string& key : keys) {
        const std::string line = StatedLine(header, key);
        if (line.empty()) continue;
        said += (said.empty() ? L"\"" : L" and \"") + vlm::EscapeControls(vlm::FromUtf8(line)) + L"\"";
    }
    return said.empty() ? otherwise : said;
}

std::wstring Bytes(long long n) { return vlm::wfmt(n == 1 ? L"%lld byte" : L"%lld bytes", n); }

std::wstring TypeName(GDALDataType type) {
    const char* name = GDALGetDataTypeName(type);
    return vlm::FromUtf8(name ? name : "?");
}

// The header's statement of its cell type, as it stands.
std::wstring TypeStatement(const HeaderStatement& header) {
    const bool envi = header.format == "ENVI";
    return Quoted(header, envi ? std::vector<std::string>{"data type"} : std::vector<std::string>{"NBITS", "PIXELTYPE"},
                  L"the cell type " + TypeName(header.type));
}

// The bits of a cell the header states (EHdr's NBITS); GDAL reads cells of
// fewer than 8 bits as bytes, so the statement is read here. 0: none stated.
int StatedBits(const HeaderStatement& header) {
    if (header.format == "ENVI") return 0;
    const std::string line = StatedLine(header, "NBITS");
    if (line.empty()) return 0;
    return std::atoi(line.c_str() + line.find_first_of(" \t"));
}

std::wstring HeaderOpening(const HeaderStatement& header, const std::wstring& path) {
    return vlm::wfmt(L"The %s header beside the file %s states ", vlm::FromUtf8(header.format),
                     vlm::EscapeControls(path));
}

std::wstring AdviceAfter(const std::wstring& path) { return L" " + ConvertAdvice(path); }

// The header's statement that a raw type does not follow, in the header's own
// words; empty when the cells lie as the raw type reads them: from the file's
// first byte, row after row, least significant byte first.
std::wstring UnfollowedStatement(const HeaderStatement& header, int width) {
    if (!header.has_layout) return std::wstring();
    const GDALDataset::RawBinaryLayout& layout = header.layout;
    const bool envi = header.format == "ENVI";
    if (width > 1 && !layout.bLittleEndianOrder)
        return Quoted(header, {envi ? "byte order" : "BYTEORDER"}, envi ? L"\"byte order = 1\"" : L"\"BYTEORDER M\"");
    if (layout.nImageOffset != 0) {
        const unsigned long long skip = static_cast<unsigned long long>(layout.nImageOffset);
        return Quoted(header, {envi ? "header offset" : "SKIPBYTES"},
                      vlm::wfmt(envi ? L"\"header offset = %llu\"" : L"\"SKIPBYTES %llu\"", skip));
    }
    if (layout.nPixelOffset != width || layout.nLineOffset != static_cast<GIntBig>(width) * header.cols) {
        const std::wstring strides = vlm::wfmt(L"rows of %s with %s a cell", Bytes(layout.nLineOffset),
                                               Bytes(layout.nPixelOffset));
        if (header.bands > 1) return Quoted(header, {envi ? "interleave" : "LAYOUT"}, strides);
        return Quoted(header, {"BANDROWBYTES", "TOTALROWBYTES", "BANDGAPBYTES"}, strides);
    }
    return std::wstring();
}

// Why a raw type cannot read a grid whose header states real numbers, cells
// of fewer than 8 bits or of another width, or cells that lie otherwise than
// the raw type reads them: each cell would be read as other classes than the
// file holds. Empty when the header agrees with the raw type.
std::wstring StatementRefusal(const IIODrv& chosen, const std::wstring& path, const HeaderStatement& header,
                              const std::vector<spIODrv>& candidates) {
    const int width = OwnCellBytes(chosen);
    const GDALDataType type = header.type;
    const std::wstring opening = HeaderOpening(header, path);
    const std::wstring wrong = vlm::wfmt(L"it would read other classes than the file holds.");
    if (GDALDataTypeIsFloating(type) || GDALDataTypeIsComplex(type))
        return opening + TypeStatement(header) +
               vlm::wfmt(L", cells of %s numbers (%s), but the data type \"%s\" reads whole numbers: %s",
                         GDALDataTypeIsComplex(type) ? L"complex" : L"real", TypeName(type), chosen.get_Caption(),
                         wrong) +
               AdviceAfter(path);
    const int bits = StatedBits(header);
    if (bits > 0 && bits < 8)
        return opening + TypeStatement(header) +
               vlm::wfmt(L", cells of %d bits packed into each byte, but the data type \"%s\" reads whole bytes: %s",
                         bits, chosen.get_Caption(), wrong) +
               AdviceAfter(path);
    const int stated = GDALGetDataTypeSizeBytes(type);
    if (stated == width) {
        const std::wstring statement = UnfollowedStatement(header, width);
        if (statement.empty()) return std::wstring();
        return opening + vlm::wfmt(L"%s, which the data type \"%s\" does not follow: %s", statement,
                                   chosen.get_Caption(), wrong) +
               AdviceAfter(path);
    }
    const std::wstring text =
        opening + vlm::wfmt(L"the cell type %s, of %s a cell, but the data type \"%s\" reads %d-byte cells: %s",
                            TypeName(type), Bytes(stated), chosen.get_Caption(), width, wrong);
    for (const spIODrv& candidate : candidates)
        if (candidate && OwnCellBytes(*candidate) == stated)
            return text + vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
    return text + AdviceAfter(path);
}

// The header beside the grid of a raw type, when GDAL names the file by it.
HeaderReading OwnHeader(const IIODrv& chosen, const std::wstring& path) {
    if (OwnCellBytes(chosen) == 0) return HeaderReading();
    const std::optional<RasterFormat> format = IdentifyRasterFormat(path);
    if (!format || !IsOwnFormat(chosen, format->short_name)) return HeaderReading();
    return ReadHeaderStatement(path, format->short_name);
}

// The types whose grid is described by a header beside it when one stands
// there: the raw types, and the ESRI type, which reads nothing else.
bool ReadsHeaderBeside(const IIODrv& chosen) { return OwnCellBytes(chosen) > 0 || GDALFormatOf(chosen) == "EHdr"; }

// The leaf of the header that stands beside the opened grid as a file GDAL
// can read (found by the names GDAL's header formats look for); empty when
// none does.
std::string StandingHeader(const CLibraryFile& file) {
    const std::string folder = file.Name().substr(0, file.Name().rfind('/') + 1);
    for (const std::string& header : HeaderNames(file)) {
        VSIStatBufL st;
        if (VSIStatExL((folder + header).c_str(), &st, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
            VSI_ISREG(st.st_mode))
            return header;
    }
    return std::string();
}

// A header that stands beside a raw grid but cannot be read (another user's
// link, a named pipe) would leave the grid read as headerless, as something
// other than what its header may state: the grid is refused instead.
std::wstring UnreadHeaderRefusal(const IIODrv& chosen, const std::wstring& path, const CLibraryFile& file) {
    for (const std::string& name : HeaderNames(file)) {
        const std::wstring problem = file.BesideProblem(name);
        if (problem.empty()) continue;
        return vlm::wfmt(L"The header %s beside the file %s was not read: %s; the data type \"%s\" reads the file "
                         L"only as its header states it.",
                         vlm::EscapeControls(file.BesideShown(name)), vlm::EscapeControls(path), problem,
                         chosen.get_Caption());
    }
    return std::wstring();
}

// A header that stands beside the grid but that GDAL does not read as the
// grid's description (a cell type it does not know, a line it skips, no
// header it knows) would leave the grid read as headerless or as something
// else: the grid is refused naming the header and GDAL's reason (|reason|,
// when GDAL gave one). Empty when no header stands there.
std::wstring HeaderRefusal(const IIODrv& chosen, const std::wstring& path, const std::wstring& reason) {
    if (!ReadsHeaderBeside(chosen)) return std::wstring();
    CLibraryFile file;
    if (file.Open(path).kind != LibraryNameKind::kPlainFile) return std::wstring();
    const std::wstring unread = UnreadHeaderRefusal(chosen, path, file);
    if (!unread.empty()) return unread;
    const std::string leaf = StandingHeader(file);
    if (leaf.empty() && reason.empty()) return std::wstring();
    std::wstring why = reason;
    // A header no format names the file by may still be one GDAL's open
    // fails on: its reason is GDAL's own.
    const std::vector<std::string> formats =
        OwnCellBytes(chosen) > 0 ? std::vector<std::string>{"ENVI", "EHdr"} : std::vector<std::string>{"EHdr"};
    for (size_t i = 0; why.empty() && i < formats.size(); ++i) why = ReadHeaderStatement(path, formats[i]).reason;
    const std::wstring header =
        leaf.empty() ? std::wstring(L"The header") : L"The header " + vlm::EscapeControls(file.BesideShown(leaf));
    return vlm::wfmt(L"%s of the file %s was not read as the file's description: %s; the data type \"%s\" "
                     L"reads the file only as its header states it.",
                     header, vlm::EscapeControls(path),
                     why.empty() ? std::wstring(L"GDAL finds no description of the file in it") : why,
                     chosen.get_Caption());
}

// The bytes from the file's start to the end of the last cell the header
// places; none when GDAL gives no layout.
std::optional<unsigned long long> HeaderExtent(const HeaderStatement& header) {
    if (!header.has_layout || header.rows < 1 || header.cols < 1 || header.bands < 1) return std::nullopt;
    const GDALDataset::RawBinaryLayout& l = header.layout;
    const auto span = [](long long count, long long stride) {
        return static_cast<unsigned long long>(count - 1) * static_cast<unsigned long long>(std::llabs(stride));
    };
    return static_cast<unsigned long long>(std::max<long long>(l.nImageOffset, 0)) + span(header.bands, l.nBandOffset) +
           span(header.rows, l.nLineOffset) + span(header.cols, l.nPixelOffset) +
           static_cast<unsigned long long>(GDALGetDataTypeSizeBytes(header.type));
}

// Why the file holds more than its header places: the header does not
// describe it. Empty when it does not. The size is the one of the grid GDAL
// read the header with, not of another opening of its name.
std::wstring LargerThanHeader(const HeaderStatement& header, const std::wstring& path) {
    const std::optional<unsigned long long> extent = HeaderExtent(header);
    if (!extent) return std::wstring();
    const unsigned long long size = header.file_bytes;
    if (size <= *extent) return std::wstring();
    return vlm::wfmt(L"The file %s holds %s, more than the %s its %s header beside it places (%d rows of %d "
                     L"columns, %d %s of %s cells): the header does not describe the file, which was not read.",
                     vlm::EscapeControls(path), Bytes(static_cast<long long>(size)),
                     Bytes(static_cast<long long>(*extent)), vlm::FromUtf8(header.format), header.rows, header.cols,
                     header.bands, header.bands == 1 ? L"band" : L"bands", TypeName(header.type));
}

// The first cell (row-major, from 0) that the raw type reads as a negative
// number where the header states unsigned cells; none when every cell fits.
struct NegativeCell {
    int64_t index;
    uint32_t stated;
};

std::optional<NegativeCell> FirstNegative(const char* cells, int64_t count, int width, int64_t first_index) {
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char* cell = reinterpret_cast<const unsigned char*>(cells) + i * width;
        if ((cell[width - 1] & 0x80u) == 0) continue;
        uint32_t value = 0;
        for (int b = 0; b < width; ++b) value |= static_cast<uint32_t>(cell[b]) << (8 * b);
        return NegativeCell{first_index + i, value};
    }
    return std::nullopt;
}

// The same over the file's first |count| cells, read a block at a time.
std::optional<NegativeCell> FirstNegativeInFile(const std::wstring& path, int64_t count, int width) {
    vlm::CInputFile file;
    std::wstring reason;
    if (file.Open(path, reason) != vlm::InputRead::Ok) return std::nullopt;
    std::string block;
    for (int64_t done = 0; done < count;) {
        const int64_t want = std::min<int64_t>(count - done, 65536);
        if (vlm::ReadAt(file.Fd(), static_cast<off_t>(done * width), static_cast<size_t>(want * width), block) != 0)
            break;
        const int64_t got = static_cast<int64_t>(block.size()) / width;
        if (auto found = FirstNegative(block.data(), got, width, done)) return found;
        done += got;
        if (got < want) break;
    }
    return std::nullopt;
}

// The value a raw type of |width| bytes reads from the unsigned |stated|.
int64_t SignedReading(uint32_t stated, int width) {
    if (width == 1) return static_cast<int8_t>(stated);
    if (width == 2) return static_cast<int16_t>(stated);
    return static_cast<int32_t>(stated);
}

// Calls |take| with every cell of the grid as a raw type of |width| bytes
// reads it (signed, little-endian), from |cells| when given, else from the
// file, a block at a time; false when the file cannot be read whole.
template <typename Take>
bool EachCell(const std::wstring& path, const char* cells, int64_t count, int width, Take take) {
    const auto decode = [width](const char* bytes) {
        uint32_t value = 0;
        for (int b = 0; b < width; ++b) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
        return static_cast<int32_t>(SignedReading(value, width));
    };
    if (cells) {
        for (int64_t i = 0; i < count; ++i) take(decode(cells + i * width));
        return true;
    }
    vlm::CInputFile file;
    std::wstring reason;
    if (file.Open(path, reason) != vlm::InputRead::Ok) return false;
    std::string block;
    for (int64_t done = 0; done < count;) {
        const int64_t want = std::min<int64_t>(count - done, 65536);
        if (vlm::ReadAt(file.Fd(), static_cast<off_t>(done * width), static_cast<size_t>(want * width), block) != 0)
            return false;
        const int64_t got = static_cast<int64_t>(block.size()) / width;
        for (int64_t i = 0; i < got; ++i) take(decode(block.data() + i * width));
        done += got;
        if (got < want) return false;
    }
    return true;
}

// What the grid's cells hold that a no-data advice needs: whether a cell
// holds |value| or |twin|, and the smallest value whose absolute value no cell
// holds, nor the background value, negated (a no-data value that takes
// nothing); none when the grid cannot be read.
struct GridValues {
    bool holds_value = false;
    bool holds_twin = false;
    int32_t free = -1;
};

std::optional<GridValues> ScanGrid(const IIODrv& chosen, const LayerInfoINT32& record, const char* cells,
                                   int32_t value, int32_t twin) {
    const int width = OwnCellBytes(chosen);
    const int64_t count = static_cast<int64_t>(record.get_RowCount()) * record.get_ColCount();
    if (width == 0 || count <= 0) return std::nullopt;
    // The free value is at most one past the number of cells (and the background).
    std::vector<char> held(static_cast<size_t>(std::min<int64_t>(count + 3, INT32_MAX)), 0);
    const auto mark = [&held](int32_t cell) {
        const uint32_t a = static_cast<uint32_t>(vlm::CensusAbs(cell));
        if (a < held.size()) held[a] = 1;
    };
    GridValues found;
    if (!EachCell(record.get_NameExternal(), cells, count, width, [&](int32_t cell) {
            found.holds_value = found.holds_value || cell == value;
            found.holds_twin = found.holds_twin || cell == twin;
            mark(cell);
        }))
        return std::nullopt;
    mark(record.get_BackgroundValue());
    size_t free = 1;
    while (free < held.size() && held[free]) ++free;
    found.free = -static_cast<int32_t>(free);
    return found;
}

// Whether a header's no-data value is a whole number a 32-bit cell can hold
// (a cell of an integer grid equals no other, so none is no-data then).
bool WholeInt32(double value) {
    return std::isfinite(value) && value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0;
}

// The header's words for its no-data value ("data ignore value = -1"), or
// empty where GDAL reads it from the metadata file beside the grid.
std::wstring NoDataWords(const HeaderStatement& header) {
    return Quoted(header, {header.format == "ENVI" ? "data ignore value" : "NODATA", "NODATA_VALUE"}, std::wstring());
}

// How a value (|what|) takes the place of |value| as the no-data value the
// metadata file GDAL reads beside a grid states: an edit of its element.
std::wstring RestateInMetadata(const std::wstring& metadata, const std::wstring& value, const wchar_t* what) {
    return vlm::wfmt(L"write %s in place of %s in the NoDataValue element of the metadata file %s (<NoDataValue>%s"
                     L"</NoDataValue>), which GDAL reads beside the grid",
                     what, value, vlm::EscapeControls(metadata), value);
}

// Why the layer's no-data value is not the one the header beside its grid
// states (ENVI's "data ignore value", EHdr's NODATA, or the metadata file
// GDAL reads beside it): the header's no-data cells would be read as a class,
// or a class as no-data. Empty when it states none or the same (no-data is
// taken by its absolute value); a value that is no whole number no cell
// holds, and the layer's agrees with it where no cell holds that either.
// |cells| as RawHeaderRefusal takes them. Every value proposed is one field
// 7 takes and the census then accepts.
std::wstring NoDataConflict(const IIODrv& chosen, const LayerInfoINT32& record, const HeaderStatement& header,
                            const char* cells) {
    if (!header.nodata) return std::wstring();
    const double stated_value = *header.nodata;
    const bool whole = WholeInt32(stated_value);
    const int32_t stated = whole ? static_cast<int32_t>(stated_value) : 0;
    const int32_t given = record.get_NoDataValue();
    if (whole && vlm::CensusAbs(given) == vlm::CensusAbs(stated)) return std::wstring();
    // Where no cell holds either value, by its absolute value, both read the
    // same cells: none.
    if (whole) {
        const auto holds = [&](int32_t v) {
            const std::optional<GridValues> grid = ScanGrid(chosen, record, cells, v, v == INT32_MIN ? v : -v);
            return !grid || grid->holds_value || grid->holds_twin;
        };
        if (!holds(given) && !holds(stated)) return std::wstring();
    }
    const std::wstring value = vlm::wfmt(L"%.15g", stated_value);
    const std::wstring said = NoDataWords(header);
    const std::wstring& metadata = header.metadata_file;
    const std::wstring where =
        !said.empty()      ? vlm::wfmt(L"its %s header beside it states %s", vlm::FromUtf8(header.format), said)
        : metadata.empty() ? vlm::wfmt(L"GDAL reads the no-data value %s for it beside it (in its metadata file)", value)
                           : vlm::wfmt(L"GDAL reads the no-data value %s for it in the metadata file %s beside it",
                                       value, vlm::EscapeControls(metadata));
    const std::wstring opening = vlm::wfmt(L"The no-data value of the layer %s holds \"%d\", but %s",
                                           vlm::EscapeControls(record.get_NameExternal()), given, where);
    const std::wstring field7 = L"(field 7 of its batch line, or the no-data value in the layer dialog)";
    const std::wstring restate = !said.empty()      ? L"state that value in the header in place of " + said
                                 : metadata.empty() ? std::wstring(L"state that value as the no-data value of its "
                                                                   L"metadata file")
                                                    : RestateInMetadata(metadata, value, L"that value");
    if (!whole) {
        // No integer cell equals it: GDAL reads no cell of the grid as no-data,
        // nor does the layer where no cell holds its own value either.
        const std::optional<GridValues> grid =
            ScanGrid(chosen, record, cells, given, given == INT32_MIN ? given : -given);
        if (grid && !grid->holds_value && !grid->holds_twin) return std::wstring();
        const std::wstring free = grid ? vlm::wfmt(L", such as %d", grid->free) : std::wstring();
        return opening + vlm::wfmt(L", which is no whole number of 32 bits: no cell holds it, and GDAL reads none of "
                                   L"the grid's cells as no-data, where the data type \"%s\" would read the cells of "
                                   L"%d as no-data. To read every cell as a class, as GDAL does, give the layer a "
                                   L"no-data value whose absolute value no cell holds%s %s; where a value of the "
                                   L"cells marks the map's outside, %s and give the layer the same.",
                                   chosen.get_Caption(), given, free, field7, restate);
    }
    const std::wstring text = opening + vlm::wfmt(L": the data type \"%s\" would read other classes than the file "
                                                  L"holds. ",
                                                  chosen.get_Caption());
    // The stated value cannot be the layer's where the background value
    // shares it: the census refuses the two alike.
    const int32_t background = record.get_BackgroundValue();
    if (vlm::CensusAbs(background) == vlm::CensusAbs(stated))
        return text + vlm::wfmt(L"Give the layer the no-data value %s %s and a background value whose absolute value "
                                L"no cell holds (field 3 of its batch line, or the background value in the layer "
                                L"dialog): the background value %d cannot share it.",
                                value, field7, background);
    // A negative value whose positive twin is a class cannot be the layer's:
    // the way out of that refusal changes the header's statement too, and
    // where the grid shows the twin, that way is the one told.
    // The metadata file GDAL reads beside the grid states it as well, and
    // is told as the header is: giving the value it states would be refused.
    if (stated < 0 && stated != INT32_MIN && (!said.empty() || !metadata.empty())) {
        const std::optional<GridValues> grid = ScanGrid(chosen, record, cells, stated, -stated);
        if (grid && grid->holds_twin)
            return text + vlm::wfmt(L"The %s %s is taken by its absolute value, as no-data values are, and the "
                                    L"grid's cells of %d are a class: give the layer a no-data value whose absolute "
                                    L"value no cell holds, such as %d %s, %s %s.",
                                    said.empty() ? L"metadata file's" : L"header's", value, -stated, grid->free, field7,
                                    grid->holds_value ? vlm::wfmt(L"write it into the grid's cells of %s and", value)
                                                      : std::wstring(L"and"),
                                    said.empty() ? RestateInMetadata(metadata, value, L"it")
                                                 : L"state it in the header in place of " + said);
    }
    const std::wstring advice = text + vlm::wfmt(L"Give the layer the no-data value %s %s", value, field7);
    if (stated >= 0 || (said.empty() && metadata.empty())) return advice + L".";
    return advice + vlm::wfmt(L"; where that value is refused as taken by its absolute value, write the value you "
                              L"give into the grid's cells of %s and %s.",
                              value,
                              said.empty() ? RestateInMetadata(metadata, value, L"it")
                                           : L"state it in the header in place of " + said);
}

// Whether the file starts as the ASCII type's own grid: white-space separated
// integers only. GDAL's text formats that look at fixed columns could take
// such a grid for theirs.
bool StartsAsIntegerText(const std::wstring& path) {
    vlm::CInputFile file;
    std::wstring reason;
    if (file.Open(path, reason) != vlm::InputRead::Ok) return false;
    std::string head;
    if (vlm::ReadAt(file.Fd(), 0, 1024, head) != 0 || head.empty()) return false;
    return std::all_of(head.begin(), head.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
               c == '\v' || c == '\f';
    });
}

// The library's block cache grows to a share of the machine's memory (5 %
// of it by default), which under a limit of the address space (ulimit -v)
// can be more than the whole limit: it is then held to a tenth of the limit.
// Blocks only ever come back from the file, so every value stays the same.
void CapBlockCache() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const GIntBig share = static_cast<GIntBig>(limit.rlim_cur / 10);
    if (share < GDALGetCacheMax64()) GDALSetCacheMax64(share);
}

// The formats that read files only by a name of the system (no virtual
// input), as a list GDAL takes.
CPLStringList NativeOnlyFormats() {
    CPLStringList names;
    for (int i = 0; i < GDALGetDriverCount(); ++i) {
        GDALDriverH driver = GDALGetDriver(i);
        if (GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr) &&
            !GDALGetMetadataItem(driver, GDAL_DCAP_VIRTUALIO, nullptr))
            names.AddString(GDALGetDriverShortName(driver));
    }
    return names;
}

// Where GDAL tries the format in its own order.
int DriverOrder(GDALDriverH driver) {
    for (int i = 0; i < GDALGetDriverCount(); ++i)
        if (GDALGetDriver(i) == driver) return i;
    return GDALGetDriverCount();
}

}  // namespace

std::wstring FormatPhrase(const std::wstring& long_name, const std::string& short_name) {
    static const std::wstring kWord = L"format";
    bool says_format = long_name.size() >= kWord.size();
    for (size_t i = 0; says_format && i < kWord.size(); ++i)
        says_format =
            static_cast<wchar_t>(std::towlower(long_name[long_name.size() - kWord.size() + i])) == kWord[i];
    says_format = says_format && (long_name.size() == kWord.size() ||
                                  long_name[long_name.size() - kWord.size() - 1] == L' ');
    const std::wstring shown = short_name.empty() ? std::wstring() : L" (" + vlm::FromUtf8(short_name) + L")";
    return L"the " + long_name + (says_format ? L"" : L" format") + shown;
}

void RegisterFormatsToIdentify() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library ends the program where it finds no memory: without
        // room to set itself up the program ends first, with its memory
        // message (the once is tried again by a later call).
        if (!vlm::RoomForLibrarySetUp()) throw std::bad_alloc();
        CapBlockCache();
        GDALAllRegister();
    });
}

std::optional<RasterFormat> IdentifyRasterFormat(const std::wstring& path) {
    // The loader's gate: special names GDAL reads as instructions, and anything but a regular file.
    CLibraryFile file;
    if (file.Open(path).kind != LibraryNameKind::kPlainFile) return std::nullopt;
    RegisterFormatsToIdentify();
    CPLErrorReset();
    GDALDriverH found = nullptr;
    {
        const QuietGDALErrors quiet;
        found = GDALIdentifyDriverEx(file.Name().c_str(), GDAL_OF_RASTER, nullptr, nullptr);
        // GDAL's own open tries every format in its order, but formats whose
        // library opens files itself never see a name of GDAL's file system:
        // they are asked with the very file opened, and the first in that
        // order wins, as it would for GDAL's open of the path.
        const CPLStringList native = NativeOnlyFormats();
        if (!native.empty()) {
            GDALDriverH own = GDALIdentifyDriverEx(file.NativeName().c_str(), GDAL_OF_RASTER, native.List(), nullptr);
            if (own && (!found || DriverOrder(own) < DriverOrder(found))) found = own;
        }
    }
    CPLErrorReset();
    if (!found) return std::nullopt;
    const char* short_name = GDALGetDriverShortName(found);
    const char* long_name = GDALGetDriverLongName(found);
    if (!short_name) return std::nullopt;
    RasterFormat format;
    format.short_name = short_name;
    format.long_name = vlm::FromUtf8(long_name ? long_name : short_name);
    return format;
}

std::string GDALFormatOf(const IIODrv& driver) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&driver);
    return gdal ? gdal->get_GDALDriverName() : std::string();
}

// The copy goes to a folder the user names: beside the map it could land in
// a folder another user shares, next to (or onto) a file of his.
std::wstring ConvertAdvice(const std::wstring& path) {
    const std::wstring copy = QuotedFile(L"<folder of yours>/" + vlm::FromPath(vlm::ToPath(path).filename()) + L".tif");
    return vlm::wfmt(L"Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff %s %s) and choose the data type "
                     L"\"GeoTIFF grid (.tif)\" for the copy.",
                     QuotedFile(path), copy);
}

std::wstring FormatRefusalText(const IIODrv& chosen, const std::wstring& path,
                               const std::vector<spIODrv>& candidates) {
    const std::string reads = GDALFormatOf(chosen);
    const std::optional<RasterFormat> format = IdentifyRasterFormat(path);  // a plain file only
    // The ESRI type's grid is known by the header beside it alone.
    if (!format) return reads == "EHdr" ? HeaderRefusal(chosen, path, std::wstring()) : std::wstring();
    if (chosen.get_IDF() == L"IDF_ASCII" && StartsAsIntegerText(path)) return std::wstring();
    if (reads.empty() && IsOwnFormat(chosen, format->short_name)) {
        if (OwnCellBytes(chosen) == 0) return std::wstring();
        const HeaderReading header = ReadHeaderStatement(path, format->short_name);
        if (!header.refusal.empty()) return vlm::FileNotReadText(path, header.refusal);
        if (!header.statement) return HeaderRefusal(chosen, path, header.reason);
        return StatementRefusal(chosen, path, *header.statement, candidates);
    }
    if (!reads.empty() && reads == format->short_name) {
        if (!IsHeaderBeside(reads)) return std::wstring();
        const HeaderReading header = ReadHeaderStatement(path, reads);
        if (!header.refusal.empty()) return vlm::FileNotReadText(path, header.refusal);
        if (!header.statement) return HeaderRefusal(chosen, path, header.reason);
        return LargerThanHeader(*header.statement, path);
    }
    std::wstring text = vlm::wfmt(L"The file %s is in %s: the data type \"%s\" cannot read it.",
                                  vlm::EscapeControls(path), FormatPhrase(format->long_name, format->short_name),
                                  chosen.get_Caption());
    for (const spIODrv& candidate : candidates)
        if (candidate && GDALFormatOf(*candidate) == format->short_name)
            return text + vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
    return text + L" " + ConvertAdvice(path);
}

std::wstring ContentRefusalText(const IIODrv& chosen, const LayerInfoINT32& record) {
    const auto* builtin = dynamic_cast<const CIODrv_BuiltIn*>(&chosen);
    return builtin ? builtin->ContentRefusal(record) : std::wstring();
}

std::wstring RawHeaderRefusal(const IIODrv& chosen, const LayerInfoINT32& record, const char* cells) {
    const std::wstring& path = record.get_NameExternal();
    const HeaderReading reading = OwnHeader(chosen, path);
    if (!reading.refusal.empty()) return vlm::FileNotReadText(path, reading.refusal);
    if (!reading.statement) return HeaderRefusal(chosen, path, reading.reason);
    const std::optional<HeaderStatement>& header = reading.statement;
    const std::wstring statement = StatementRefusal(chosen, path, *header, {});
    if (!statement.empty()) return statement;
    const std::wstring opening = HeaderOpening(*header, path);
    const int64_t rows = record.get_RowCount();
    const int64_t cols = record.get_ColCount();
    if (header->rows != rows || header->cols != cols) {
        const bool envi = header->format == "ENVI";
        std::wstring advice = ConvertAdvice(path);
        advice[0] = L'c';
        return opening +
               Quoted(*header, envi ? std::vector<std::string>{"samples", "lines"}
                                    : std::vector<std::string>{"NCOLS", "NROWS"},
                      vlm::wfmt(L"%d rows of %d columns", header->rows, header->cols)) +
               vlm::wfmt(L", but the layer states %lld rows of %lld columns: the data type \"%s\" would read other "
                         L"cells than the file holds. Give the layer the %d rows of %d columns its header states, or ",
                         static_cast<long long>(rows), static_cast<long long>(cols), chosen.get_Caption(), header->rows,
                         header->cols) +
               advice;
    }
    const std::wstring larger = LargerThanHeader(*header, path);
    if (!larger.empty()) return larger;
    const std::wstring nodata = NoDataConflict(chosen, record, *header, cells);
    if (!nodata.empty()) return nodata;
    // Signed bytes are what the 8-bit type reads: a negative cell is read as the header states it.
    if (GDALDataTypeIsSigned(header->type) || header->signed_bytes) return std::wstring();
    const int width = OwnCellBytes(chosen);
    const int64_t count = rows * cols;
    const std::optional<NegativeCell> negative =
        cells ? FirstNegative(cells, count, width, 0) : FirstNegativeInFile(path, count, width);
    if (!negative) return std::wstring();
    return opening + TypeStatement(*header) +
           vlm::wfmt(L", cells of unsigned whole numbers (%s), and its cell at row %lld, column %lld holds %u, which "
                     L"the data type \"%s\" reads as %lld: it reads signed cells, and would read other classes than "
                     L"the file holds.",
                     TypeName(header->type), static_cast<long long>(negative->index / cols + 1),
                     static_cast<long long>(negative->index % cols + 1), negative->stated, chosen.get_Caption(),
                     static_cast<long long>(SignedReading(negative->stated, width))) +
           AdviceAfter(path);
}

std::wstring GeometryRefusalText(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->GeometryRefusal(path) : std::wstring();
}

std::wstring CellSizeRefusalText(const IIODrv& chosen, const LayerInfoINT32& record) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->CellSizeRefusal(record) : std::wstring();
}

std::optional<StatedNoData> HeaderNoData(const IIODrv& chosen, const LayerInfoINT32& record) {
    const HeaderReading reading = OwnHeader(chosen, record.get_NameExternal());
    if (!reading.statement || !reading.statement->nodata) return std::nullopt;
    return StatedNoData{*reading.statement->nodata, NoDataWords(*reading.statement), reading.statement->metadata_file};
}

std::optional<int32_t> DeclaredNoDataValue(const IIODrv& chosen, const LayerInfoINT32& record) {
    const std::string format = GDALFormatOf(chosen);
    const std::wstring& path = record.get_NameExternal();
    if (format.empty()) return std::nullopt;
    const QuietGDALErrors quiet;
    const OpenDataset ds = OpenReadOnly(path, format);  // nothing but a plain file reaches GDAL
    std::optional<int32_t> declared;
    const int band_no = record.get_Band();
    if (ds && band_no >= 1 && band_no <= GDALGetRasterCount(ds.get())) {
        int has_nodata = 0;
        const double nodata = GDALGetRasterNoDataValue(GDALGetRasterBand(ds.get(), band_no), &has_nodata);
        if (has_nodata) declared = LayerNoData(nodata);
    }
    CPLErrorReset();
    return declared;
}

std::wstring UnitsRefusalText(const IIODrv& chosen, const std::wstring& path, std::optional<int32_t> background,
                              std::optional<int32_t> nodata) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->UnitsRefusal(path, background, nodata) : std::wstring();
}

bool MapNotInMetres(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal && gdal->NotInMetres(path);
}

int32_t LayerNoData(double nodata) {
    const double whole = std::trunc(nodata);
    return std::isnan(nodata) || whole != nodata || whole < -2147483648.0 || whole > 2147483647.0
               ? std::numeric_limits<int32_t>::min()
               : static_cast<int32_t>(whole);
}

}  // namespace vlm_io
