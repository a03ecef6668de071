#include "example_model.h"

#include <cpl_error.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <system_error>

#include "gen_landscape.h"
#include "raster_io/iodrv_gdal.h"
#include "vlm_core/census.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/fdchores.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/pathwalk.h"
#include "vlm_core/publish.h"
#include "vlm_core/session.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace vlmexample {

namespace {

std::wstring W(const fs::path& path) { return vlm::FromPath(path); }

void Error(const std::wstring& text) { vlm::LogAdd(vlm::lmtError, text); }

// What stands at one of the example's names, its links followed where the
// walk trusts them. Only a file is kept or replaced: a pipe, a socket or a
// device there has nothing a later run could read (a pipe would stop it for
// good), so it refuses the example with the reason logged.
enum class Standing { Nothing, File, Refused };

Standing StandingAt(const fs::path& path) {
    vlm::CWalkedName walked;
    std::wstring refusal;
    if (!vlm::WalkName(path, vlm::WalkFor::Save, walked, refusal)) {
        Error(vlm::wfmt(L"Cannot write the example file '%s': %s.", W(path), refusal));
        return Standing::Refused;
    }
    struct stat st;
    if (!walked.StatLeaf(st)) return Standing::Nothing;
    if (S_ISREG(st.st_mode)) return Standing::File;
    Error(vlm::wfmt(L"Cannot write the example file '%s': it is %s, not a regular file; it is left as it is.", W(path),
                    vlm::FileKindText(st.st_mode)));
    return Standing::Refused;
}


// Writes the raster by the publishing road: the driver writes a file of its
// own in a private folder, which replaces the name only when whole, and a
// link on the name is followed only where the walk trusts it. |written|
// gets the status of the file written, to know it again when it is read
// back (it is not kept open: some disks cannot take a file open while it is
// put in place).
bool WriteRaster(const vlmgen::Grid& grid, const fs::path& path, struct stat& written) {
    vlm::CWalkedName walked;
    std::wstring error;
    if (vlm::WalkName(path, vlm::WalkFor::Save, walked, error) &&
        vlm::PublishFile(
            walked, vlm::PublishRule(),
            [&grid, &written](int fd, const fs::path& through, std::wstring& why) {
                // GDAL's words go into the one message, not to the screen on their own; they
                // name a scanline, not the cause, which the file itself tells (a full disk).
                const vlm_io::QuietGDALErrors quiet;
                const bool done = vlmgen::WriteGeoTiff(grid, through.string());
                if (!done && CPLGetLastErrorType() >= CE_Failure) why = vlm::FromUtf8(CPLGetLastErrorMsg());
                if (const int err = done ? 0 : vlm::WriteFailure(fd))
                    why = vlm::FromUtf8(std::strerror(err)) + (why.empty() ? L"" : L" (" + why + L")");
                return done && vlm::FreshStat(fd, written) == 0;
            },
            error))
        return true;
    Error(vlm::wfmt(L"Cannot write the example raster '%s'.", W(path)));
    Error(error);
    return false;
}

// Opens the file at |path| through the walk, without waiting and only when
// it is a regular file: a pipe put there (by another user in a shared
// folder, or between a look and the read) never stops the program, and a
// link is followed only where the walk trusts it. False with |reason| when
// it cannot be opened so.
bool OpenRegularFile(const fs::path& path, vlm::CFd& file, std::wstring& reason) {
    vlm::CWalkedName walked;
    if (vlm::WalkName(path, vlm::WalkFor::Load, walked, reason)) {
        struct stat st;
        file.Reset(vlm::OpenRegularLeaf(walked.FolderFd(), walked.Leaf(), st));
        if (file.Valid()) return true;
        reason = st.st_mode != 0 ? vlm::TypeProblem(st.st_mode) : vlm::FromUtf8(std::strerror(errno));
    }
    file.Reset(-1);
    return false;
}

// The example raster as it stands, when it was not written now; the reason
// is logged when it cannot be opened.
bool OpenRaster(const fs::path& path, vlm::CFd& raster) {
    std::wstring reason;
    if (OpenRegularFile(path, raster, reason)) return true;
    Error(vlm::wfmt(L"Cannot read the example raster '%s': %s.", W(path), reason));
    return false;
}

// Makes |folder| and the folders missing on its way, one at a time through
// the descriptor of the folder before: no link of another user on the way is
// followed and no name is looked up again after its check. False, with the
// reason logged, when another user's link refuses it; other failures are
// left to the writes that follow, which name the file they could not write.
// |walked|, when given, gets the folder as walked.
bool MakeFolders(const fs::path& folder, vlm::CWalkedName* walked = nullptr) {
    vlm::CWalkedName own;
    vlm::CWalkedName& into = walked ? *walked : own;
    std::wstring refusal;
    if (vlm::WalkName(folder, vlm::WalkFor::NewFolder, into, refusal) || errno != EPERM) return true;
    Error(vlm::wfmt(L"Cannot make the folder '%s': %s.", W(folder), refusal));
    return false;
}

// The results folder |name| in the folder open as |folder_fd| (|folder| as
// walked): a folder there, or the user's own link to one where the walk
// trusts it, is used; nothing there is made (with |make|) or left to be
// made; anything else (a pipe, a socket, a device, a file) would take the
// results of every run, so it refuses the example, named. Asked once before
// any file is written, and again when the folder is made.
bool ResultFolderIn(int folder_fd, const fs::path& folder, const std::string& name, bool make) {
    const fs::path shown = folder / name;
    struct stat st;
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && !make) return true;
        // One somebody makes meanwhile is taken as it is found.
        if (errno != ENOENT || (::mkdirat(folder_fd, name.c_str(), 0777) != 0 && errno != EEXIST) ||
            ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Error(vlm::wfmt(L"Cannot make the folder '%s': %s.", W(shown), vlm::FromUtf8(std::strerror(errno))));
            return false;
        }
    }
    if (S_ISDIR(st.st_mode)) return true;
    if (S_ISLNK(st.st_mode)) {
        // The user's own link to a results folder elsewhere is kept, where the walk trusts it.
        vlm::CWalkedName through;
        std::wstring error;
        if (vlm::WalkName(shown, vlm::WalkFor::Folder, through, error)) return true;
        Error(vlm::wfmt(L"Cannot use the folder '%s': %s.", W(shown), error));
        return false;
    }
    Error(vlm::wfmt(L"Cannot use the folder '%s' for the results: it is %s, not a folder; it is left as it is.",
                    W(shown), vlm::FileKindText(st.st_mode)));
    return false;
}

// Whether the name |folder| still leads to the folder walked at the start
// (|walked|): the files are written by their names, so a folder moved away
// meanwhile (by another user, in a folder others can write) would leave
// them split between two folders, and the names the model records would
// lead to somebody else's. Told, naming the folder, when it does not.
bool StillTheWalkedFolder(const vlm::CWalkedName& walked, const fs::path& folder) {
    if (walked.FolderFd() < 0) return true;
    vlm::CWalkedName again;
    std::wstring refusal;
    struct stat was, now;
    if (vlm::FreshStat(walked.FolderFd(), was) == 0 && vlm::WalkName(folder, vlm::WalkFor::Folder, again, refusal) &&
        vlm::FreshStat(again.FolderFd(), now) == 0 && was.st_dev == now.st_dev && was.st_ino == now.st_ino)
        return true;
    Error(vlm::wfmt(L"Cannot make the example in '%s': the folder was moved away or replaced while the example was "
                    L"written, so its files may stand in another folder now; make the example again in a folder "
                    L"only you can change.",
                    W(folder)));
    return false;
}

// Whether the name |path| still leads to the raster |raster| (its status)
// and, with |opened|, whether that is the file open there: the batch and the
// model name it, and an example whose raster another user took away or
// replaced meanwhile is not reported as made. Told when not.
bool StillTheRaster(const fs::path& path, const struct stat& raster, const struct stat* opened = nullptr) {
    vlm::CWalkedName walked;
    std::wstring refusal;
    struct stat now;
    if (vlm::WalkName(path, vlm::WalkFor::Load, walked, refusal) &&
        vlm::FreshStatAt(walked.FolderFd(), walked.Leaf(), now) == 0 && raster.st_dev == now.st_dev &&
        raster.st_ino == now.st_ino &&
        (opened == nullptr || (opened->st_dev == now.st_dev && opened->st_ino == now.st_ino)))
        return true;
    Error(vlm::wfmt(L"Cannot make the example: the example raster '%s' was moved away or replaced while the example "
                    L"was written; make the example again in a folder only you can change.",
                    W(path)));
    return false;
}

// Edge contrast between two land-cover classes (values 1..6), symmetric:
// forest, grassland, cropland, wetland, water, urban.
const double kContrast[6][6] = {
    {0.0, 0.5, 0.7, 0.4, 0.8, 1.0},  // forest
    {0.5, 0.0, 0.3, 0.5, 0.8, 0.9},  // grassland
    {0.7, 0.3, 0.0, 0.6, 0.8, 0.7},  // cropland
    {0.4, 0.5, 0.6, 0.0, 0.3, 1.0},  // wetland
    {0.8, 0.8, 0.8, 0.3, 0.0, 1.0},  // water
    {1.0, 0.9, 0.7, 1.0, 1.0, 0.0},  // urban
};

// Background against any class: a soft edge.
const double kBackgroundContrast = 0.2;

vlmgen::GenParams ExampleGenParams(const ExampleSpec& spec) {
    vlmgen::GenParams params;
    params.rows = spec.rows;
    params.cols = spec.cols;
    params.classes = 6;
    params.seed = spec.seed;
    params.feature = spec.feature;
    params.detail = 0.35;
    params.background_share = spec.background_share;
    params.nodata_share = 0.0;
    params.first_class_value = 1;
    params.background_value = EXAMPLE_BACKGROUND;
    params.nodata_value = -9999;
    params.cell_size = spec.cell_size;
    return params;
}

// The land cover: one noise field cut into six classes gives bands in value
// order (forest only ever meets grassland); a second, coarser field splits
// the map into two regions, and in the second region the classes are
// permuted, so that most pairs of classes meet somewhere.
vlmgen::Grid ExampleGrid(const ExampleSpec& spec) {
    vlmgen::Grid grid = vlmgen::GenerateLandscape(ExampleGenParams(spec));
    vlmgen::GenParams regions = ExampleGenParams(spec);
    regions.classes = 2;
    regions.seed = spec.seed + 1;
    regions.feature = spec.feature * 2.5;
    regions.background_share = 0.0;
    const vlmgen::Grid split = vlmgen::GenerateLandscape(regions);
    static const int32_t kPermuted[6] = {4, 6, 1, 5, 3, 2};
    for (size_t i = 0; i < grid.values.size(); ++i) {
        int32_t& v = grid.values[i];
        if (split.values[i] == 2 && v >= 1 && v <= 6) v = kPermuted[v - 1];
    }
    return grid;
}

// The common metrics of a first look at a landscape.
const int32_t kPatchMetrics[] = {vlm::mid::pAREA, vlm::mid::pPERIM, vlm::mid::pGYRATE, vlm::mid::pPARA,
                                 vlm::mid::pSHAPE, vlm::mid::pFRAC,   vlm::mid::pCORE,   vlm::mid::pCAI,
                                 vlm::mid::pENN,  vlm::mid::pECON};
const int32_t kClassMetrics[] = {vlm::mid::cCA,      vlm::mid::cPLAND,  vlm::mid::cNP,      vlm::mid::cPD,
                                 vlm::mid::cLPI,     vlm::mid::cTE,     vlm::mid::cED,      vlm::mid::cAREA_MN,
                                 vlm::mid::cSHAPE_MN, vlm::mid::cTCA,   vlm::mid::cENN_MN,  vlm::mid::cTECI,
                                 vlm::mid::cCLUMPY,  vlm::mid::cPLADJ,  vlm::mid::cAI};
const int32_t kLandscapeMetrics[] = {vlm::mid::lTA,      vlm::mid::lNP,   vlm::mid::lPD,       vlm::mid::lLPI,
                                     vlm::mid::lTE,      vlm::mid::lED,   vlm::mid::lAREA_MN,  vlm::mid::lSHAPE_MN,
                                     vlm::mid::lTCA,     vlm::mid::lENN_MN, vlm::mid::lTECI,   vlm::mid::lCONTAG,
                                     vlm::mid::lPR,      vlm::mid::lSHDI, vlm::mid::lSHEI,     vlm::mid::lAI};

// Reads the whole of the regular file at |path| (see OpenRegularFile).
bool ReadRegularFile(const fs::path& path, std::string& bytes) {
    vlm::CFd file;
    std::wstring reason;
    return OpenRegularFile(path, file, reason) && vlm::ReadRestOf(file.Get(), vlm::kMaxTextFileBytes, bytes) == 0;
}

// Whether the batch file's first layer line names |raster| (false when the
// example folder was moved or copied since the batch was written, or the
// batch cannot be read).
bool BatchNamesRaster(const fs::path& batch, const fs::path& raster) {
    std::string bytes;
    if (!ReadRegularFile(batch, bytes)) return false;
    std::istringstream in(bytes);
    const std::string expected = vlm::ToUtf8(W(raster)) + ",";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        return line.compare(0, expected.size(), expected) == 0;
    }
    return false;
}

// The example raster's layer record and its batch line, read through
// |raster| (the file as written, or as found) and naming the raster by its
// path: nothing is read by that name, which another user may have taken
// meanwhile. What the driver says goes into |lines|; false when the raster
// cannot be read whole or its path cannot stand in a batch line.
bool ReadExampleLayer(const ExampleFiles& files, int raster, std::shared_ptr<vlm::ILayer_INFO<int32_t>>& layer,
                      std::wstring& line, vlm::LogLines& lines) {
    std::shared_ptr<vlm::ISession> session = vlm::get_Session();
    const fs::path through = vlm::NameThrough(raster);
    if (!session || through.empty()) {
        Error(vlm::wfmt(L"Cannot read the example raster '%s'.", W(files.raster)));
        return false;
    }
    // A GeoTIFF carries its cell size, extent and no-data value: "x" takes them from the file.
    const std::wstring given = vlm::wfmt(L"%s, x, %d, x, x, 1, x, IDF_GeoTIFF", W(through), EXAMPLE_BACKGROUND);
    {
        const vlm::CLogCapture capture(lines);
        layer = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(given));
        if (layer) line = session->get_BatchLiner()->BatchLineFromLayerInfo(layer);
    }
    bool failed = !layer || line.empty() || layer->get_RowCount() <= 0 || layer->get_ColCount() <= 0;
    for (auto& said : lines) {
        said.second = vlm::ShownThrough(said.second, raster, files.raster);
        failed = failed || said.first == vlm::lmtError;
    }
    if (!layer) lines.emplace_back(vlm::lmtError, L"The GeoTIFF driver is not registered.");
    if (failed) return false;
    line = vlm::ShownThrough(line, raster, files.raster);
    layer->set_NameExternal(W(files.raster));
    layer->set_FilePath(W(files.raster));
    // The line must read back as this raster: a batch line cannot hold every path.
    const vlm::CBatchEntry back(line);
    if (back.get_Parsed() && back.get_Path() == W(files.raster)) return true;
    lines.emplace_back(vlm::lmtError, vlm::wfmt(L"A batch file cannot hold a layer whose path is '%s'; make the "
                                                L"example in a folder whose name has no comma and does not begin "
                                                L"or end with a blank.",
                                                W(files.raster)));
    return false;
}

// The longest name the system opens a file by. The batch and the model hold
// the example's names whole and every later run opens them (and its result
// files) by those names: an example none of them can open is not made.
constexpr size_t kLongestName = PATH_MAX - 1;

bool NamesFit(const fs::path& folder, const ExampleFiles& files) {
    std::vector<fs::path> names = {files.raster, files.descriptors, files.contrast, files.batch, files.model};
    for (const wchar_t* suffix : vlm::RESULT_FILE_SUFFIXES)
        names.push_back(vlm::ToPath(W(files.output_base) + L"." + suffix));
    size_t longest = 0;
    for (const fs::path& name : names) longest = std::max(longest, name.native().size());
    if (longest <= kLongestName) return true;
    Error(vlm::wfmt(L"Cannot make the example in '%s': its files would have names of up to %d bytes, and no "
                    L"program can open a file by a name longer than %d bytes. Choose a folder with a shorter name.",
                    W(folder), longest, kLongestName));
    return false;
}

bool HasParentStep(const fs::path& path) {
    for (const fs::path& part : path)
        if (part == "..") return true;
    return false;
}

}  // namespace

const std::vector<std::wstring>& ExampleClassNames() {
    static const std::vector<std::wstring> names = {L"forest", L"grassland", L"cropland",
                                                    L"wetland", L"water",    L"urban"};
    return names;
}

ExampleFiles ExamplePaths(const fs::path& folder, const ExampleSpec& spec) {
    ExampleFiles files;
    files.raster = folder / (spec.name + ".tif");
    files.descriptors = folder / (spec.name + ".vds");
    files.contrast = folder / (spec.name + "_contrast.vtb");
    files.batch = folder / (spec.name + ".vbl");
    files.model = folder / (spec.name + ".vmd");
    files.output_base = spec.output_base.empty() ? folder / "out" / spec.name : spec.output_base;
    return files;
}

bool WriteExampleInputs(const ExampleFiles& files, const ExampleSpec& spec, struct stat* raster_written) {
    const Standing raster = StandingAt(files.raster);
    const Standing descriptors_at = StandingAt(files.descriptors);
    const Standing contrast_at = StandingAt(files.contrast);
    if (raster == Standing::Refused || descriptors_at == Standing::Refused || contrast_at == Standing::Refused)
        return false;
    const bool need_raster = spec.force || raster == Standing::Nothing;
    const bool need_tables = spec.force || descriptors_at == Standing::Nothing || contrast_at == Standing::Nothing;
    if (!need_raster && !need_tables) return true;

    const vlmgen::Grid grid = ExampleGrid(spec);
    struct stat written {};
    if (need_raster && !WriteRaster(grid, files.raster, raster_written ? *raster_written : written)) return false;
    if (!need_tables) return true;

    // Class descriptors from the raster's own census, named.
    std::shared_ptr<vlm::ILayer_INT32> layer = vlmgen::MakeClassLayer(grid);
    std::shared_ptr<vlm::ITable_ClassDescriptors> descriptors =
        vlm::CreateTable_ClassDescriptors(layer->get_Census(), EXAMPLE_BACKGROUND, std::wstring());
    const auto& names = ExampleClassNames();
    for (int32_t value = 1; value <= static_cast<int32_t>(names.size()); ++value) {
        vlm::ClassDescriptorPtr d = descriptors->get_DescriptorByID(value);
        if (d) d->set_Name(names[value - 1]);
    }
    if (vlm::ClassDescriptorPtr bg = descriptors->get_DescriptorByID(EXAMPLE_BACKGROUND)) bg->set_Name(L"background");
    if (descriptors->WriteClassDescriptors(W(files.descriptors)) != vlm::vlmSuccess) return false;

    // Edge contrast by class pair, addressed by census index.
    const int32_t bgn = descriptors->get_IdxBegin();
    const int32_t end = descriptors->get_IdxEnd();
    std::shared_ptr<vlm::ITable_EdgeContrast> contrast = vlm::CreateTable_EdgeContrast(bgn, end);
    for (int32_t r = bgn; r < end; ++r) {
        for (int32_t c = bgn; c < end; ++c) {
            const int32_t vr = descriptors->get_DescriptorByIdx(r)->get_ID();
            const int32_t vc = descriptors->get_DescriptorByIdx(c)->get_ID();
            double value = 0.0;
            if (vr == vc)
                value = 0.0;
            else if (vr == EXAMPLE_BACKGROUND || vc == EXAMPLE_BACKGROUND)
                value = kBackgroundContrast;
            else if (vr >= 1 && vr <= 6 && vc >= 1 && vc <= 6)
                value = kContrast[vr - 1][vc - 1];
            contrast->set_Value(r, c, value);
        }
    }
    return contrast->Save(W(files.contrast), *descriptors) == vlm::vlmSuccess;
}

bool WriteExampleBatch(const ExampleFiles& files) {
    vlm::CFd raster;
    if (!OpenRaster(files.raster, raster)) return false;
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> layer;
    std::wstring line;
    vlm::LogLines lines;
    const bool read = ReadExampleLayer(files, raster.Get(), layer, line, lines);
    vlm::LogAddLines(lines);
    return read && WriteExampleBatch(files, line);
}

bool WriteExampleBatch(const ExampleFiles& files, const std::wstring& line) {
    std::wstring error;
    if (vlm::SaveFileBytes(files.batch, vlm::ToUtf8(line) + "\n", error)) return true;
    Error(vlm::wfmt(L"Cannot write batch file: %s", W(files.batch)));
    Error(error);
    return false;
}

namespace {

// The example model with the layers |fill| gives its batch.
std::shared_ptr<vlm::IModel_CAT> ExampleModel(const ExampleFiles& files,
                                              const std::function<bool(vlm::IGrd_Batch&)>& fill) {
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    // A model is found in its file by the name a new model carries ("default"): keep it.
    model->set_Description(L"Generated land-cover example: six classes, 30 m cells.");
    if (!fill(*model->get_InputBatch())) return nullptr;

    model->set_AnalysisType(vlm::atNSTD);
    model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, 8);
    model->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
    model->set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, 60.0);  // two cells of 30 m

    model->set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, W(files.descriptors));
    model->set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, W(files.contrast));
    model->set_String(vlm::OUTPUT_FOLDER_PATH, W(files.output_base));
    model->set_Option(vlm::AUTO_SAVE_RESULTS, true);

    model->set_Option(vlm::DO_NSTD_CELL_LEVEL_STATS, false);
    model->set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, true);
    model->set_Option(vlm::DO_NSTD_CLASS_LEVEL_STATS, true);
    model->set_Option(vlm::DO_NSTD_LANDS_LEVEL_STATS, true);
    for (int32_t id : kPatchMetrics) model->set_MetricSelected(id, true);
    for (int32_t id : kClassMetrics) model->set_MetricSelected(id, true);
    for (int32_t id : kLandscapeMetrics) model->set_MetricSelected(id, true);
    return model;
}

}  // namespace

std::shared_ptr<vlm::IModel_CAT> BuildExampleModel(const ExampleFiles& files) {
    return ExampleModel(files, [&files](vlm::IGrd_Batch& batch) {
        return batch.Load(W(files.batch), false) == vlm::vlmSuccess;
    });
}

std::shared_ptr<vlm::IModel_CAT> BuildExampleModel(const ExampleFiles& files,
                                                   const std::shared_ptr<vlm::ILayer_INFO<int32_t>>& layer) {
    return ExampleModel(files, [&layer](vlm::IGrd_Batch& batch) {
        batch.Add(layer);
        return true;
    });
}

bool SaveModel(const std::shared_ptr<vlm::IModel_CAT>& model, const fs::path& path) {
    return model && vlm::create_DB_SQLite3()->Create(model, W(path)) == vlm::vlmSuccess;
}

bool MakeExample(const fs::path& given_folder, const ExampleSpec& spec, ExampleFiles* out) {
    std::error_code ec;
    // The batch and the model name their files by absolute path, so that the
    // model runs from any current folder.
    fs::path folder = fs::absolute(given_folder, ec);
    if (ec) folder = given_folder;
    if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();  // "dir/"
    // A ".." goes to the real parent of the folder before it, as the walk
    // takes it (through a link too): the names recorded are then those of the
    // folder the walk made or found, known once it is walked.
    const bool parent_steps = HasParentStep(folder);
    if (!parent_steps) {
        folder = folder.lexically_normal();
        if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();
        if (!NamesFit(folder, ExamplePaths(folder, spec))) return false;
    }
    vlm::CWalkedName walked;
    if (!MakeFolders(folder, &walked)) return false;
    if (parent_steps) {
        const fs::path real = walked.FolderFd() >= 0 ? fs::read_symlink(vlm::NameThrough(walked.FolderFd()), ec)
                                                      : fs::path();
        if (real.empty() || ec || real.is_relative()) {
            Error(vlm::wfmt(L"Cannot make the folder '%s'.", W(given_folder)));
            return false;
        }
        folder = real;
        if (!NamesFit(folder, ExamplePaths(folder, spec))) return false;
    }
    const ExampleFiles files = ExamplePaths(folder, spec);
    if (out) *out = files;
    // Nothing is written while anything would refuse a file later: a name
    // holding what no file may replace, what stands beside the model or
    // holds it, or the results folder.
    const Standing batch_at = StandingAt(files.batch);
    const Standing model_at = StandingAt(files.model);
    if (batch_at == Standing::Refused || model_at == Standing::Refused) return false;
    for (const fs::path& name : {files.raster, files.descriptors, files.contrast})
        if (StandingAt(name) == Standing::Refused) return false;
    // The batch and the model hold absolute paths: rewrite both when the
    // batch names another raster than this folder's.
    const bool stale = batch_at == Standing::Nothing || !BatchNamesRaster(files.batch, files.raster);
    const bool need_model = spec.force || stale || model_at == Standing::Nothing;
    if (need_model && !vlm::ModelSaveAllowed(W(files.model))) {
        Error(vlm::wfmt(L"Cannot write the example model '%s'.", W(files.model)));
        return false;
    }
    const bool own_out = spec.output_base.empty() && walked.FolderFd() >= 0;
    if (own_out && !ResultFolderIn(walked.FolderFd(), folder, "out", false)) return false;
    struct stat written {};
    if (!WriteExampleInputs(files, spec, &written)) return false;
    if (!StillTheWalkedFolder(walked, folder)) return false;
    // The raster as written (known again by its device and inode) or as it
    // stands, opened once and read through that descriptor alone.
    vlm::CFd raster;
    struct stat read_back {};
    if (spec.force || stale) {
        if (!OpenRaster(files.raster, raster) || vlm::FreshStat(raster.Get(), read_back) != 0 ||
            (written.st_ino != 0 && !StillTheRaster(files.raster, written, &read_back)))
            return false;
    }
    std::shared_ptr<vlm::IModel_CAT> model;
    if (raster.Valid()) {
        std::shared_ptr<vlm::ILayer_INFO<int32_t>> layer;
        std::wstring line;
        vlm::LogLines lines;
        const bool read = ReadExampleLayer(files, raster.Get(), layer, line, lines);
        vlm::LogAddLines(lines);
        if (!read) {
            Error(vlm::wfmt(L"Cannot write the example batch '%s': the example raster '%s' cannot be read back.",
                            W(files.batch), W(files.raster)));
            return false;
        }
        if (!StillTheRaster(files.raster, read_back) || !WriteExampleBatch(files, line)) return false;
        model = BuildExampleModel(files, layer);
    } else if (need_model) {
        // The user's own batch is kept: the model takes its layers, every
        // one of them read whole, or none is made.
        vlm::LogLines lines;
        {
            const vlm::CLogCapture capture(lines);
            model = BuildExampleModel(files);
        }
        vlm::LogAddLines(lines);
        const auto batch = model ? model->get_InputBatch() : nullptr;
        bool whole = batch && batch->get_IdxEnd() > batch->get_IdxBegin() && batch->get_UnreadLineCount() == 0;
        for (int32_t i = whole ? batch->get_IdxBegin() : 0; whole && i < batch->get_IdxEnd(); ++i)
            whole = batch->get_Layer(i) && batch->get_Layer(i)->get_RowCount() > 0 &&
                    batch->get_Layer(i)->get_ColCount() > 0;
        for (const auto& said : lines) whole = whole && said.first != vlm::lmtError;
        if (!whole) model = nullptr;
    }
    if (!StillTheWalkedFolder(walked, folder)) return false;
    if (need_model && !SaveModel(model, files.model)) {
        Error(vlm::wfmt(L"Cannot write the example model '%s'.", W(files.model)));
        return false;
    }
    // Results are written beside the base path, whose folder must exist.
    // Made through the folder as walked, where the files were written.
    if (own_out) {
        if (!ResultFolderIn(walked.FolderFd(), folder, "out", true) || !StillTheWalkedFolder(walked, folder))
            return false;
    } else if (!MakeFolders(spec.output_base.empty() ? folder / "out" : files.output_base.parent_path())) {
        return false;
    }
    return !raster.Valid() || StillTheRaster(files.raster, read_back);
}

}  // namespace vlmexample
