// What a console run leaves beside its maps when it does not end by itself:
// Ctrl-C and SIGTERM stop it as Cancel stops the windowed program, what a
// killed run left goes with the next run writing there (and nothing else
// does, a live run's folder seen through another mount neither; one holding
// a file of the user's stays whole and is named), and the rasters a batch
// holds until its end cost no open file each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/paused_run.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/stencil.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// The entries of |folder| a run hides while it writes: ".~..." and "....~part".
std::set<std::string> Hidden(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool part = name.size() > 6 && name.compare(name.size() - 6, 6, ".~part") == 0;
        if (name.rfind(".~", 0) == 0 || part) names.insert(name);
    }
    return names;
}

// A bindfs mount of |source| at |at| while it lives: another mount of the
// same folder, a FUSE one, through which a run's locks do not show. Without
// root, bindfs or FUSE none is made, and Skipped() says why.
class BindMount {
public:
    BindMount(const fs::path& source, const fs::path& at, const fs::path& scratch) : m_At(at), m_Scratch(scratch) {
        if (::geteuid() != 0) {
            m_Skipped = "mounting a file system needs root";
            return;
        }
        if (vlmtest::RunProgram("/bin/sh", {"-c", "command -v bindfs"}, scratch).code != 0) {
            m_Skipped = "bindfs is not installed";
            return;
        }
        fs::create_directories(at);
        const vlmtest::ProgramRun mounted = vlmtest::RunProgram("bindfs", {U8(source), U8(at)}, scratch);
        if (mounted.code != 0) m_Skipped = "FUSE cannot mount here: " + mounted.out;
    }
    ~BindMount() {
        if (m_Skipped.empty()) vlmtest::RunProgram("umount", {U8(m_At)}, m_Scratch);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    // Empty once mounted.
    const std::string& Skipped() const { return m_Skipped; }

private:
    fs::path m_At, m_Scratch;
    std::string m_Skipped;
};

class StoppedRuns : public ::testing::Test {
protected:
    void SetUp() override {
        previousLog = vlm::set_Log(nullptr);
        session = vlm::create_Session(vlm::MakeConsoleUI());
        previousSession = vlm::set_Session(session);
        spec.name = "land";
        spec.rows = 20;
        spec.cols = 20;
        spec.output_base = dir.path() / "out" / "land";
        ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "in", spec, &files));
        fs::create_directories(dir.path() / "out");
        fs::create_directories(Maps());
    }
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    fs::path Maps() const { return dir.path() / "maps"; }
    fs::path Map(int k) const { return Maps() / ("map" + std::to_string(k) + ".tif"); }
    fs::path IdRaster(int k) const { return Maps() / ("map" + std::to_string(k) + "_id8.tif"); }

    // A model writing the patch-id raster of the maps |first|..|last|
    // (copies of the example's raster), saved as |name|.vmd; the maps are
    // named in the folder |seen|, where another mount shows them.
    fs::path Model(const std::string& name, int first, int last, const fs::path& seen = fs::path()) {
        std::string lines;
        for (int k = first; k <= last; ++k) {
            if (!fs::exists(Map(k))) fs::copy_file(files.raster, Map(k));
            const fs::path map = seen.empty() ? Map(k) : seen / Map(k).filename();
            lines += U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n";
        }
        vlmexample::ExampleFiles batch = files;
        batch.batch = dir.path() / (name + ".vbl");
        vlmtest::WriteFileBytes(batch.batch, lines);
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(batch);
        EXPECT_TRUE(model);
        if (!model) return fs::path();
        model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        const fs::path path = dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }
    std::vector<std::string> Args(const fs::path& model) const {
        return {"-m", U8(model), "-o", U8(dir.path() / "out" / model.stem())};
    }
    vlmtest::ProgramRun Run(const fs::path& model, const std::string& scratch) {
        fs::create_directories(dir.path() / scratch);
        return vlmtest::RunProgram(VLM_CMD_PATH, Args(model), dir.path() / scratch);
    }
    // A run of |model| that stops after (or |when| "before") it makes the
    // hidden folder of map |k|'s id raster (the check makes one and takes it
    // away first, to see that the raster can be saved there).
    std::unique_ptr<vlmtest::PausedRun> Paused(const fs::path& model, int k, const std::string& scratch,
                                               const char* when = "after") {
        stopAt = ".~map" + std::to_string(k) + "_id8";
        return std::make_unique<vlmtest::PausedRun>(PAUSE_AT_CALL_PATH, VLM_CMD_PATH, Args(model),
                                                    dir.path() / scratch,
                                                    vlmtest::PauseStop{"mkdirat", stopAt.c_str(), when, 1});
    }

    // A run of |model| killed as it makes its third map's hidden folder: the
    // first two maps' id rasters wait in theirs.
    void KillBeforeThirdMap(const fs::path& model) {
        std::unique_ptr<vlmtest::PausedRun> run = Paused(model, 3, "killed", "before");
        ASSERT_TRUE(run->Reached()) << run->Finish().out;
        ASSERT_GT(run->Pid(), 0);
        ASSERT_EQ(::kill(run->Pid(), SIGKILL), 0);
        run->Finish();
    }

    vlmtest::TempDir dir;
    vlmexample::ExampleSpec spec;
    vlmexample::ExampleFiles files;
    std::string stopAt;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

// 200 id rasters wait for the run's end under a limit of 64 open files: each
// held raster once kept its folders open, and the run failed after a score of
// layers with "Too many open files".
TEST_F(StoppedRuns, ABatchHoldingItsIdRastersUntilItsEndRunsUnderALowLimitOfOpenFiles) {
    const int layers = 200;
    const fs::path model = Model("many", 1, layers);
    std::vector<std::string> args = {"-c", "ulimit -n 64 && exec \"$0\" \"$@\"", VLM_CMD_PATH};
    for (const std::string& arg : Args(model)) args.push_back(arg);
    fs::create_directories(dir.path() / "s");
    const vlmtest::ProgramRun run = vlmtest::RunProgram("/bin/sh", args, dir.path() / "s");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_FALSE(run.Has("Too many open files")) << run.out;
    int placed = 0;
    for (int k = 1; k <= layers; ++k) placed += fs::exists(IdRaster(k)) ? 1 : 0;
    EXPECT_EQ(placed, layers);
    EXPECT_TRUE(Hidden(Maps()).empty());
}

// Stopped while the second map's id raster is written (the first one's
// waiting whole): the run unwinds as after Cancel, places the raster of the
// map it finished, never starts the third map, and leaves no hidden folder.
TEST_F(StoppedRuns, CtrlCAndSigtermStopTheRunAsCancelDoesAndLeaveNothingHidden) {
    const fs::path model = Model("three", 1, 3);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        for (int k = 1; k <= 3; ++k) fs::remove(IdRaster(k));
        const std::string scratch = "s" + std::to_string(signal);
        std::unique_ptr<vlmtest::PausedRun> run = Paused(model, 2, scratch);
        ASSERT_TRUE(run->Reached()) << run->Finish().out;
        ASSERT_GT(run->Pid(), 0);
        ASSERT_EQ(::kill(run->Pid(), signal), 0);
        const vlmtest::ProgramRun& ended = run->Finish();
        EXPECT_EQ(ended.code, 5) << ended.out;
        EXPECT_TRUE(ended.Has("Model execution cancelled by user.")) << ended.out;
        EXPECT_TRUE(ended.HasLine("Run cancelled by user.")) << ended.out;
        EXPECT_TRUE(fs::exists(IdRaster(1))) << ended.out;
        EXPECT_FALSE(fs::exists(IdRaster(3))) << ended.out;
        EXPECT_EQ(Hidden(Maps()), std::set<std::string>{}) << ended.out;
        EXPECT_EQ(Hidden(dir.path() / "out"), std::set<std::string>{}) << ended.out;
    }
}

// Stopped amid a map, after its id raster was written and while it waits
// for the run's end: the run reports the maps before it and places their
// rasters alone; the stopped map's earlier raster keeps its name and its
// bytes, and no backup of it is made (stopped amid the first map, the run
// places nothing and writes no result file). Ctrl-C and SIGTERM ask for the
// stop as the windowed program's Cancel does, through the run's one cancel
// request.
TEST_F(StoppedRuns, AStopAmidALayerPlacesOnlyTheRastersOfTheLayersItReports) {
    const fs::path model = Model("three", 1, 3);
    struct Case {
        int signal;
        int stopped;  // the map amid which the run is stopped
    };
    for (const Case& c : {Case{SIGINT, 3}, Case{SIGTERM, 3}, Case{SIGTERM, 1}}) {
        SCOPED_TRACE(std::to_string(c.signal) + " amid map " + std::to_string(c.stopped));
        for (const auto& entry : fs::directory_iterator(Maps()))
            if (entry.path().filename().string().find("_id8") != std::string::npos) fs::remove_all(entry.path());
        fs::remove_all(dir.path() / "out");
        fs::create_directories(dir.path() / "out");
        const std::string earlier = "the user's earlier raster of map" + std::to_string(c.stopped);
        vlmtest::WriteFileBytes(IdRaster(c.stopped), earlier);
        // The second hidden folder of the map's raster is the save's own (the
        // check makes the first): the stop is asked for as the raster is
        // written, and the layer meets it at its next step.
        const std::string scratch = "s" + std::to_string(c.signal) + "_" + std::to_string(c.stopped);
        std::unique_ptr<vlmtest::PausedRun> run = Paused(model, c.stopped, scratch);
        ASSERT_TRUE(run->Reached()) << run->Finish().out;
        ASSERT_GT(run->Pid(), 0);
        ASSERT_EQ(::kill(run->Pid(), c.signal), 0);
        const vlmtest::ProgramRun& ended = run->Finish();
        EXPECT_EQ(ended.code, 5) << ended.out;
        EXPECT_TRUE(ended.Has("Model execution cancelled by user.")) << ended.out;
        for (int k = 1; k < c.stopped; ++k) EXPECT_TRUE(fs::exists(IdRaster(k))) << k << "\n" << ended.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(IdRaster(c.stopped)) == earlier)
            << "the stopped map's earlier raster was replaced\n" << ended.out;
        for (int k = c.stopped + 1; k <= 3; ++k) EXPECT_FALSE(fs::exists(IdRaster(k))) << k;
        for (const auto& entry : fs::directory_iterator(Maps()))
            EXPECT_EQ(entry.path().filename().string().find("_bk"), std::string::npos) << entry.path();
        EXPECT_TRUE(Hidden(Maps()).empty());
        // Every result file holds the maps before the stopped one and no other.
        int results = 0;
        for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
            if (!entry.is_regular_file()) continue;
            ++results;
            const std::string text = vlmtest::ReadFileBytes(entry.path());
            SCOPED_TRACE(entry.path().filename().string());
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(text.find("map" + std::to_string(k)) != std::string::npos, k < c.stopped) << k;
        }
        EXPECT_EQ(results > 0, c.stopped > 1) << ended.out;
    }
}

// |text| with the value of its line "<key> ..." replaced by |value|.
std::string WithLine(std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return text;
    const size_t from = at + key.size() + 2;
    return text.replace(from, text.find('\n', from) - from, value);
}

// The run's part of a mark (its first eight lines): an earlier release's
// mark, which names no file.
std::string RunLines(const std::string& mark) {
    size_t at = 0;
    for (int line = 0; line < 8 && at != std::string::npos; ++line) {
        at = mark.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return mark.substr(0, at);
}

// |mark| naming |files| as the files its run writes in its folder.
std::string Naming(const std::string& mark, const std::vector<std::string>& files) {
    std::string text = RunLines(mark) + "files\n";
    for (const std::string& file : files) text += "file " + file + "\n";
    return text;
}

const char kMark[] = ".~vlm.mark";
const char kOtherBoot[] = "00000000-0000-0000-0000-000000000000";
// What the log says of a folder a killed run left that holds anything else.
const char kMayRemove[] = "you may remove it";

// A run killed while it holds the id rasters of two maps leaves their hidden
// folders, each holding the run's mark; the next run writing there takes
// exactly those away. Not another user's look-alike, nor a folder of another
// name, nor a file or a link; and of the user's own folders named as the
// program names its own, only one whose mark names a run of this machine
// that has ended and that holds nothing but plain files that run wrote (as
// the mark names them; an earlier release's mark names none, and then only
// the file the folder's own name tells is the run's). A folder of an ended
// run holding anything else is named in the log.
TEST_F(StoppedRuns, WhatAKilledRunLeftGoesWithTheNextRunAndNothingElseDoes) {
    const fs::path model = Model("three", 1, 3);
    ASSERT_NO_FATAL_FAILURE(KillBeforeThirdMap(model));
    const std::set<std::string> left = Hidden(Maps());
    ASSERT_EQ(left.size(), 2u);
    // The killed run's mark, to mark the user's folders below as it would.
    const std::string mark = vlmtest::ReadFileBytes(Maps() / *left.begin() / kMark);
    EXPECT_NE(mark.find("\npid "), std::string::npos) << mark;
    // What stays: another user's folder named as this program names them, a
    // folder and a file of other names, a file and a link to the user's own
    // folder named as a hidden folder.
    enum Kind { kFolder, kFile, kLink };
    struct Planted {
        std::string name;
        Kind kind;
        uid_t owner;
    };
    const std::vector<Planted> planted = {
        {".~map1_id8.tif.Zx9Qa2", kFolder, 65534},
        {".map1.tif_mw1.~part", kFolder, 65534},
        {".~map1_id8.tif.keep", kFolder, ::geteuid()},
        {".~map1_id8.tif.Fl3At9", kFile, ::geteuid()},
        {".~map1_id8.tif.Ln4kTo", kLink, ::geteuid()},
        {"notes.~part", kFolder, ::geteuid()},
    };
    const bool root = ::geteuid() == 0;
    const fs::path linked = dir.path() / "linked";
    fs::create_directory(linked);
    vlmtest::WriteFileBytes(linked / "kept", "x");
    for (const Planted& p : planted) {
        if (p.owner != ::geteuid() && !root) continue;
        const fs::path at = Maps() / p.name;
        if (p.kind == kFolder) {
            fs::create_directory(at);
            vlmtest::WriteFileBytes(at / "kept", "x");
            ASSERT_EQ(::chown((at / "kept").c_str(), p.owner, static_cast<gid_t>(-1)), 0);
        } else if (p.kind == kFile) {
            vlmtest::WriteFileBytes(at, "x");
        } else {
            fs::create_directory_symlink(linked, at);
        }
        ASSERT_EQ(::lchown(at.c_str(), p.owner, static_cast<gid_t>(-1)), 0);
    }
    // The user's own closed folders, named as the program names them, each
    // holding a plain file and a mark as stated.
    enum Inside { kPlain, kSubfolder, kLinkInside };
    struct Marked {
        std::string name;
        std::string mark;  // empty: none
        mode_t mode;
        Inside inside;
        std::string file;  // the plain file it holds
        bool goes;
        bool named;  // in the next run's log, as a folder the user may remove
    };
    const std::string raster = Naming(mark, {"map1_id8.tif"});
    const std::string earlier = RunLines(mark);
    const std::vector<Marked> marked = {
        // A killed moving-window run's folder, holding a raster its mark names.
        {".map1.tif_mw2.~part", Naming(mark, {"shdi.tif", "ed.tif"}), 0700, kPlain, "shdi.tif", true, false},
        // A run of an earlier boot of this machine (marked before this boot began).
        {".~map1_id8.tif.Boot01", WithLine(WithLine(raster, "boot", kOtherBoot), "written", "1"), 0700, kPlain,
         "map1_id8.tif.aux.xml", true, false},
        // Names a line of the mark holds escaped.
        {".~m%_id8.tif.Pct001", Naming(mark, {"m%25_id8.tif"}), 0700, kPlain, "m%_id8.tif", true, false},
        {".~a.tif.Line01", Naming(mark, {"a%0Ab.tif"}), 0700, kPlain, "a\nb.tif", true, false},
        // An earlier release's mark: the raster the folder is named after, alone.
        {".~map1_id8.tif.Old001", earlier, 0700, kPlain, "map1_id8.tif", true, false},
        // A file its run did not write: the user's, whatever the mark.
        {".~map1_id8.tif.User01", raster, 0700, kPlain, "thesis.docx", false, true},
        {".~map1_id8.tif.User02", raster, 0700, kPlain, "map1_id8.docx", false, true},
        {".~map1_id8.tif.User03", raster, 0700, kPlain, "map1_id8.tif.bak", false, true},
        {".map1.tif_mw6.~part", Naming(mark, {"shdi.tif"}), 0700, kPlain, "shdi.tif.notes.txt", false, true},
        {".map1.tif_mw8.~part", Naming(mark, {"shdi.tif"}), 0700, kPlain, "shdi.docx", false, true},
        // What a library writes beside a file of the run's.
        {".~map1_id8.tif.Side01", raster, 0700, kPlain, "map1_id8.prj", true, false},
        {".map1.tif_mw7.~part", Naming(mark, {"shdi.bil"}), 0700, kPlain, "shdi.bil.aux.xml", true, false},
        {".~m.vmd.Jrnl01", Naming(mark, {"m.vmd"}), 0700, kPlain, "m.vmd-journal", true, false},
        {".~map1_id8.tif.Old002", earlier, 0700, kPlain, "kept", false, true},
        {".map1.tif_mw4.~part", Naming(mark, {"shdi.tif"}), 0700, kPlain, "ed.tif", false, true},
        {".map1.tif_mw5.~part", earlier, 0700, kPlain, "shdi.tif", false, true},
        // An earlier release's tile grid, written with the driver's extension.
        {".~tiles00001.Old003", earlier, 0700, kPlain, "tiles00001.tif", false, true},
        // The user's, an earlier release's, or renamed by another user: no mark.
        {".~map1_id8.tif.NoMrk1", "", 0700, kPlain, "map1_id8.tif", false, false},
        {".map1.tif_mw3.~part", "", 0700, kPlain, "kept", false, false},
        // Another machine sharing the disk.
        {".~map1_id8.tif.Mach01", WithLine(raster, "machine", "0123456789abcdef0123456789abcdef"), 0700, kPlain,
         "map1_id8.tif", false, false},
        // Another boot id, marked since this boot began: a machine of the same name.
        {".~map1_id8.tif.Boot02", WithLine(raster, "boot", kOtherBoot), 0700, kPlain, "map1_id8.tif", false, false},
        // A run in another pid namespace (a container) is not judged.
        {".~map1_id8.tif.Pidns1", WithLine(raster, "pidns", "1"), 0700, kPlain, "map1_id8.tif", false, false},
        // A damaged mark.
        {".~map1_id8.tif.Torn01", raster.substr(0, raster.size() / 2), 0700, kPlain, "map1_id8.tif", false, false},
        {".~map1_id8.tif.Torn02", Naming(mark, {"map1_id8.tif%0"}), 0700, kPlain, "map1_id8.tif", false, false},
        // Holding what no run writes there: a folder, a link.
        {".~map1_id8.tif.Sub001", raster, 0700, kSubfolder, "map1_id8.tif", false, true},
        {".~map1_id8.tif.Link01", raster, 0700, kLinkInside, "map1_id8.tif", false, true},
        // Open to others.
        {".~map1_id8.tif.Open01", raster, 0755, kPlain, "map1_id8.tif", false, false},
    };
    for (const Marked& m : marked) {
        const fs::path at = Maps() / m.name;
        fs::create_directory(at);
        vlmtest::WriteFileBytes(at / m.file, "x");
        if (!m.mark.empty()) vlmtest::WriteFileBytes(at / kMark, m.mark);
        if (m.inside == kSubfolder) {
            fs::create_directory(at / "sub");
            vlmtest::WriteFileBytes(at / "sub" / "kept", "x");
        } else if (m.inside == kLinkInside) {
            fs::create_directory_symlink(linked, at / "link");
        }
        ASSERT_EQ(::chmod(at.c_str(), m.mode), 0);
    }

    const vlmtest::ProgramRun next = Run(model, "next");
    EXPECT_EQ(next.code, 0) << next.out;
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(Maps() / name)) << name;
    for (const Planted& p : planted) {
        if (p.owner != ::geteuid() && !root) continue;
        const fs::path at = Maps() / p.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << p.name;
        if (p.kind == kFolder) {
            EXPECT_TRUE(fs::exists(at / "kept")) << p.name;
        }
    }
    // An earlier release's mark names no file: nothing says that its run did
    // not write what its folder holds, whatever its folder's name.
    for (const char* old : {".map1.tif_mw5.~part", ".~map1_id8.tif.Old002", ".~tiles00001.Old003"}) {
        const size_t told = next.out.find(old);
        ASSERT_NE(told, std::string::npos) << old << "\n" << next.out;
        const std::string line = next.out.substr(told, next.out.find('\n', told) - told);
        EXPECT_EQ(line.find("did not write"), std::string::npos) << line;
        EXPECT_NE(line.find("earlier release"), std::string::npos) << line;
    }
    for (const Marked& m : marked) {
        const fs::path at = Maps() / m.name;
        EXPECT_EQ(next.Has(m.name), m.named) << m.name << "\n" << next.out;
        if (m.goes) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << m.name;
            continue;
        }
        EXPECT_EQ(vlmtest::ReadFileBytes(at / m.file), "x") << m.name;
        if (!m.mark.empty()) {
            EXPECT_EQ(vlmtest::ReadFileBytes(at / kMark), m.mark) << m.name;
        }
        if (m.inside == kSubfolder) {
            EXPECT_TRUE(fs::exists(at / "sub" / "kept")) << m.name;
        }
        if (m.inside == kLinkInside) {
            EXPECT_TRUE(fs::is_symlink(at / "link")) << m.name;
        }
    }
    EXPECT_TRUE(fs::exists(linked / "kept"));
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fs::exists(IdRaster(k))) << k;
    EXPECT_TRUE(next.Has(kMayRemove)) << next.out;
}

// A tile grid, a point grid and the patch-id raster of a map named ".tiff"
// or ".TIF" are written by the GeoTIFF driver with its extension added to the
// name the run gives them ("tiles00001.tif", "A_id8.tiff.tif"), and their
// hidden folder's mark names them so. A run killed as it places the raster
// leaves that folder; the next run takes it away and says nothing of it
// (a mark that named the bare name once kept it for good, saying its run did
// not write its own raster). With the user's file put in, it stays whole and
// is named for that file alone.
TEST_F(StoppedRuns, AKilledRunsIdRasterNamedAsItsDriverWritesItGoesWithTheNextRun) {
    const struct Case {
        const char* what;
        int32_t type;
        const char* map;
        const char* raster;   // the name the run gives it
        const char* written;  // the file the driver writes
    } cases[] = {
        {"tile grid", vlm::atXUNI, "land.tif", "tiles00001", "tiles00001.tif"},
        {"point grid", vlm::atRWOV, "land.tif", "points00001", "points00001.tif"},
        {"id raster of a .tiff", vlm::atNSTD, "A.tiff", "A_id8.tiff", "A_id8.tiff.tif"},
        {"id raster of a .TIF", vlm::atNSTD, "B.TIF", "B_id8.TIF", "B_id8.TIF.tif"},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const bool users : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (users ? ", with the user's file" : ""));
            const std::string name = "r" + std::to_string(++round);
            const fs::path folder = dir.path() / name;
            fs::create_directories(folder);
            const fs::path map = folder / c.map;
            fs::copy_file(files.raster, map);
            vlmexample::ExampleFiles batch = files;
            batch.batch = dir.path() / (name + ".vbl");
            vlmtest::WriteFileBytes(batch.batch, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
            std::shared_ptr<vlm::IModel_CAT> built = vlmexample::BuildExampleModel(batch);
            ASSERT_TRUE(built);
            built->set_AnalysisType(c.type);
            for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                built->set_Option(id, true);
            built->set_Option(vlm::GENERATE_PATCH_ID_FILE, c.type == vlm::atNSTD);
            built->set_NumericInt(vlm::TILE_SIZE_XUNI, 300);
            built->set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
            built->set_NumericInt(vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare);
            built->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 300);
            built->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 4);
            const fs::path model = dir.path() / (name + ".vmd");
            ASSERT_TRUE(vlmexample::SaveModel(built, model));

            {
                vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, VLM_CMD_PATH, Args(model), dir.path() / (name + "k"),
                                       {"renameat,renameat2", c.raster, "before"});
                ASSERT_TRUE(run.Reached()) << run.Finish().out;
                ASSERT_GT(run.Pid(), 0);
                ASSERT_EQ(::kill(run.Pid(), SIGKILL), 0);
                run.Finish();
            }
            const std::set<std::string> left = Hidden(folder);
            ASSERT_EQ(left.size(), 1u);
            const fs::path hidden = folder / *left.begin();
            ASSERT_TRUE(fs::is_regular_file(hidden / c.written));
            const fs::path notes = hidden / "notes.txt";
            if (users) vlmtest::WriteFileBytes(notes, "the user's notes");

            const vlmtest::ProgramRun next = Run(model, name + "n");
            EXPECT_EQ(next.code, 0) << next.out;
            EXPECT_FALSE(next.Has("'" + std::string(c.written) + "', which that run did not write")) << next.out;
            if (!users) {
                EXPECT_TRUE(Hidden(folder).empty()) << next.out;
                EXPECT_FALSE(next.Has(kMayRemove)) << next.out;
                continue;
            }
            EXPECT_EQ(Hidden(folder), left) << next.out;
            EXPECT_EQ(vlmtest::ReadFileBytes(notes), "the user's notes");
            EXPECT_TRUE(next.Has("The hidden folder '" + U8(hidden) + "' was left by a run stopped before it "
                                 "cleared up, but it also holds 'notes.txt', which that run did not write; the "
                                 "folder is left as it is, and you may remove it."))
                << next.out;
        }
    }
}

// The user's file put into a killed run's hidden folder, or the name of a
// hard link to one, is nothing that run wrote: the next run leaves the
// folder whole, says so naming it, and ends well.
TEST_F(StoppedRuns, AUsersFileInAKilledRunsFolderKeepsTheFolderWholeAndIsNamed) {
    const fs::path model = Model("three", 1, 3);
    ASSERT_NO_FATAL_FAILURE(KillBeforeThirdMap(model));
    const std::set<std::string> left = Hidden(Maps());
    ASSERT_EQ(left.size(), 2u);
    const fs::path thesis = Maps() / *left.begin() / "thesis.docx";
    vlmtest::WriteFileBytes(thesis, "the user's thesis");
    const fs::path notes = dir.path() / "notes.txt";
    vlmtest::WriteFileBytes(notes, "the user's notes");
    const fs::path link = Maps() / *left.rbegin() / "notes.txt";
    ASSERT_EQ(::link(notes.c_str(), link.c_str()), 0);
    std::map<std::string, std::set<std::string>> held;
    for (const std::string& name : left)
        for (const auto& entry : fs::directory_iterator(Maps() / name))
            held[name].insert(entry.path().filename().string());

    const vlmtest::ProgramRun next = Run(model, "next");
    EXPECT_EQ(next.code, 0) << next.out;
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fs::exists(IdRaster(k))) << k << "\n" << next.out;
    EXPECT_EQ(Hidden(Maps()), left) << next.out;
    for (const std::string& name : left) {
        SCOPED_TRACE(name);
        std::set<std::string> holds;
        for (const auto& entry : fs::directory_iterator(Maps() / name))
            holds.insert(entry.path().filename().string());
        EXPECT_EQ(holds, held[name]);
        EXPECT_TRUE(next.Has(U8(Maps() / name))) << next.out;
    }
    EXPECT_EQ(next.Count(kMayRemove), 2) << next.out;
    EXPECT_EQ(vlmtest::ReadFileBytes(thesis), "the user's thesis");
    EXPECT_EQ(vlmtest::ReadFileBytes(link), "the user's notes");
    EXPECT_EQ(fs::hard_link_count(notes), 2u);
}

// Through a FUSE mount, which keeps a file removed while it is open under a
// name of its own in the folder until it is closed: the next run takes a
// killed run's folders away all the same, and leaves nothing in their place.
TEST_F(StoppedRuns, AKilledRunsFoldersGoThroughAFuseMountToo) {
    const fs::path view = dir.path() / "view";
    const BindMount mount(Maps(), view, dir.path());
    if (!mount.Skipped().empty()) GTEST_SKIP() << mount.Skipped();
    const fs::path model = Model("three", 1, 3, view);
    ASSERT_NO_FATAL_FAILURE(KillBeforeThirdMap(model));
    ASSERT_EQ(Hidden(Maps()).size(), 2u);

    const vlmtest::ProgramRun next = Run(model, "next");
    EXPECT_EQ(next.code, 0) << next.out;
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fs::exists(IdRaster(k))) << k << "\n" << next.out;
    EXPECT_EQ(Hidden(Maps()), std::set<std::string>{}) << next.out;
    EXPECT_FALSE(next.Has(kMayRemove)) << next.out;
}

// A live run's hidden folder seen through another mount of the same folder
// (a FUSE mount, through which the run's locks do not show): a run writing
// there meanwhile leaves it, and the live run places its rasters and ends well.
TEST_F(StoppedRuns, ALiveRunsFoldersSeenThroughAnotherMountStay) {
    const fs::path view = dir.path() / "view";
    const BindMount mount(Maps(), view, dir.path());
    if (!mount.Skipped().empty()) GTEST_SKIP() << mount.Skipped();
    const fs::path first = Model("first", 1, 2);
    const fs::path second = Model("second", 3, 3, view);
    // Stopped before the second map's folder: the first map's raster waits
    // in its hidden folder for the run's end.
    std::unique_ptr<vlmtest::PausedRun> held = Paused(first, 2, "held", "before");
    ASSERT_TRUE(held->Reached()) << held->Finish().out;
    const std::set<std::string> live = Hidden(Maps());
    ASSERT_EQ(live.size(), 1u);

    const vlmtest::ProgramRun beside = Run(second, "beside");
    EXPECT_EQ(beside.code, 0) << beside.out;
    EXPECT_TRUE(fs::exists(IdRaster(3))) << beside.out;
    EXPECT_EQ(Hidden(Maps()), live);

    const vlmtest::ProgramRun& ended = held->Finish();
    EXPECT_EQ(ended.code, 0) << ended.out;
    EXPECT_TRUE(fs::exists(IdRaster(1))) << ended.out;
    EXPECT_TRUE(fs::exists(IdRaster(2))) << ended.out;
    EXPECT_TRUE(Hidden(Maps()).empty());
}

// A live run whose process another run reads otherwise than it reads itself:
// in a time namespace (its start time shows shifted to every other), or in a
// pid namespace without a /proc of its own (where /proc names other
// processes under its ids). A run writing through another mount meanwhile,
// where the live run's locks do not show, leaves its folders, and the live
// run places its rasters and ends well.
TEST_F(StoppedRuns, ALiveRunsFoldersStayWhateverNamespacesItRunsIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system and entering namespaces need root";
    const auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    auto command = [&](const fs::path& model) {
        std::string line;
        for (const std::string& arg : Args(model)) line += " " + quoted(arg);
        return quoted(VLM_CMD_PATH) + line;
    };
    // The hidden entries of a listing "ls -A" wrote.
    auto hidden = [](const fs::path& listing) {
        std::string names, line;
        std::istringstream lines(vlmtest::ReadFileBytes(listing));
        while (std::getline(lines, line))
            if (line.rfind(".~", 0) == 0) names += line + "\n";
        return names;
    };
    struct Case {
        const char* what;
        const char* around_both;  // what both runs run in
        const char* around_held;  // what the held run alone runs in
    };
    const Case cases[] = {
        {"a time namespace", "", "unshare -T --boottime 100000 "},
        {"a pid namespace without its own /proc", "unshare -p -f ", ""},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string probe = std::string(c.around_both) + c.around_held + "true";
        if (vlmtest::RunProgram("/bin/sh", {"-c", probe}, dir.path()).code != 0) {
            ADD_FAILURE() << "cannot enter " << c.what << " here";
            continue;
        }
        // A mount of its own for each case: a FUSE mount remembers for a while
        // what it last saw of a name.
        const std::string tag = std::to_string(++round);
        const fs::path view = dir.path() / ("view" + tag);
        const BindMount mount(Maps(), view, dir.path());
        if (!mount.Skipped().empty()) GTEST_SKIP() << mount.Skipped();
        for (int k = 1; k <= 3; ++k) fs::remove(IdRaster(k));
        const fs::path first = Model("first" + tag, 1, 2);
        const fs::path second = Model("second" + tag, 3, 3, view);
        const fs::path scratch = dir.path() / ("namespaced" + tag);
        fs::create_directories(scratch / "handshake");
        // Held before the second map's folder, the first map's raster waiting
        // in its hidden folder; the other run writes while it is held.
        const std::string held = std::string(c.around_held) + "env LD_PRELOAD=" + quoted(PAUSE_AT_CALL_PATH) +
                                 " VLM_PAUSE_CALLS=mkdirat VLM_PAUSE_MATCH=.~map2_id8 VLM_PAUSE_WHEN=before"
                                 " VLM_PAUSE_SKIP=1 VLM_PAUSE_DIR=handshake " +
                                 command(first);
        const std::string script =
            held + " > held.out 2>&1 & held=$!\n" +
            "while [ ! -e handshake/reached ] && kill -0 $held 2>/dev/null; do sleep 0.01; done\n" +
            "ls -A " + quoted(U8(Maps())) + " > hidden.before\n" + command(second) +
            " > beside.out 2>&1; echo $? > beside.code\n" + "ls -A " + quoted(U8(Maps())) + " > hidden.after\n" +
            "touch handshake/go; wait $held; echo $? > held.code\n";
        vlmtest::WriteFileBytes(scratch / "both.sh", script);
        const vlmtest::ProgramRun both = vlmtest::RunProgram(
            "/bin/sh", {"-c", std::string(c.around_both) + "/bin/sh both.sh"}, dir.path(), scratch);
        ASSERT_EQ(both.code, 0) << both.out;
        ASSERT_TRUE(fs::exists(scratch / "handshake" / "reached")) << vlmtest::ReadFileBytes(scratch / "held.out");
        EXPECT_EQ(vlmtest::ReadFileBytes(scratch / "beside.code"), "0\n")
            << vlmtest::ReadFileBytes(scratch / "beside.out");
        EXPECT_NE(hidden(scratch / "hidden.before").find(".~map1_id8"), std::string::npos);
        EXPECT_EQ(hidden(scratch / "hidden.after"), hidden(scratch / "hidden.before"));
        EXPECT_EQ(vlmtest::ReadFileBytes(scratch / "held.code"), "0\n")
            << vlmtest::ReadFileBytes(scratch / "held.out");
        for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fs::exists(IdRaster(k))) << k;
        EXPECT_TRUE(Hidden(Maps()).empty());
    }
}

// A run held right after it made its hidden folder: another run writing into
// the same folder meanwhile leaves it alone, and the held run ends well.
TEST_F(StoppedRuns, ALiveRunsHiddenFolderStaysWhileAnotherRunWritesBesideIt) {
    const fs::path first = Model("first", 1, 1);
    const fs::path second = Model("second", 2, 2);
    std::unique_ptr<vlmtest::PausedRun> held = Paused(first, 1, "held");
    ASSERT_TRUE(held->Reached()) << held->Finish().out;
    const std::set<std::string> live = Hidden(Maps());
    ASSERT_EQ(live.size(), 1u);

    const vlmtest::ProgramRun beside = Run(second, "beside");
    EXPECT_EQ(beside.code, 0) << beside.out;
    EXPECT_TRUE(fs::exists(IdRaster(2)));
    EXPECT_EQ(Hidden(Maps()), live);

    const vlmtest::ProgramRun& ended = held->Finish();
    EXPECT_EQ(ended.code, 0) << ended.out;
    EXPECT_TRUE(fs::exists(IdRaster(1))) << ended.out;
    EXPECT_TRUE(Hidden(Maps()).empty());
}

}  // namespace
