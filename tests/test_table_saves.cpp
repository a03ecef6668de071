// Saving the model's text files (class descriptors, a square table, a batch,
// a point table): a save that fails says which file it did not write and
// why, and leaves what stood at the name as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gen_landscape.h"
#include "support/test_support.h"
#include "test_drivers_double.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/pointtable.h"
#include "vlm_core/session.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;

namespace {

// Identifier passed to the layer record that the batch saves; the test uses it as it stands.
const wchar_t* const kAsciiID = L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2";

// Installs a session built over a FakeUI for the scope of one test. On destruction it puts back
// the session that set_Session reported replacing, so later tests see their own session again.
class SessionScope {
public:
    SessionScope() { m_Previous = vlm::set_Session(vlm::create_Session(std::make_shared<vlmtest::FakeUI>())); }
    ~SessionScope() { vlm::set_Session(m_Previous); }

private:
    std::shared_ptr<vlm::ISession> m_Previous;
};

// One file kind under test: the leaf name inside a fresh temporary folder, the line a failed save
// logs, and a callable that saves to a wide path and returns the status.
struct Saver {
    const char* leaf;
    const wchar_t* summary;  // the save's own line, followed by the file's name
    std::function<int32_t(const std::wstring&)> save;
};

// True when one logged line holds both parts. An empty string is found in any line, so passing L""
// as also checks part alone.
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& part, const std::wstring& also) {
    for (const std::wstring& line : lines)
        if (line.find(part) != std::wstring::npos && line.find(also) != std::wstring::npos) return true;
    return false;
}

}  // namespace

// Each saver meets two failing targets, a named pipe and a file size limit. Each time it must
// return vlmFailure, log its summary followed by the path, log a line with the path and the
// system's reason, and leave the entry at the name as it was.
TEST(TableSaves, AFailedSaveNamesItsFileAndTheReason) {
    SessionScope session;
    const vlmgen::Grid grid = vlmgen::GridFromText({"12.", "21#", "331"});
    const auto layer = vlmgen::MakeClassLayer(grid);
    // The descriptors come from the layer's census with background 999. The contrast table spans
    // the same index range, so its save has a descriptor for every class.
    const auto descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, std::wstring());
    const auto contrast = vlm::CreateTable_EdgeContrast(descriptors->get_IdxBegin(), descriptors->get_IdxEnd());
    auto record = vlm::create_LayerInfo_INT32(kAsciiID, L"Raw ASCII grid", L"built-in");
    record->set_NameExternal(L"/data/land.asc");
    record->set_CellSize(30.0);
    record->set_BackgroundValue(999);
    record->set_RowCount(3);
    record->set_ColCount(3);
    record->set_Band(1);
    record->set_NoDataValue(9999);
    const auto batch = vlm::CreateGrdBatch();
    batch->Add(record);
    const auto points = vlm::CreatePointTable();

    const Saver savers[] = {
        {"c.vds", L"Cannot write class descriptor file: ",
         [&](const std::wstring& path) { return descriptors->WriteClassDescriptors(path); }},
        {"t.vtb", L"Cannot write table file: ",
         [&](const std::wstring& path) { return contrast->Save(path, *descriptors); }},
        {"b.vbl", L"Cannot write batch file: ", [&](const std::wstring& path) { return batch->Save(path); }},
        {"p.vpl", L"Point table file cannot be saved: ", [&](const std::wstring& path) { return points->Save(path); }},
    };
    for (const Saver& s : savers) {
        SCOPED_TRACE(s.leaf);
        vlmtest::TempDir dir;
        // The wide path goes to the saver, while dir / s.leaf names the same entry as a narrow
        // path for the POSIX calls.
        const std::wstring path = dir.wpath(s.leaf);
        {
            // A named pipe at the name: nothing to replace, and it stays.
            ASSERT_EQ(::mkfifo((dir / s.leaf).c_str(), 0600), 0);
            vlmtest::LogCapture log;
            EXPECT_EQ(s.save(path), vlm::vlmFailure);
            const std::vector<std::wstring> lines = log.Texts();
            EXPECT_TRUE(HasLine(lines, s.summary + path, L"")) << vlm::ToUtf8(lines.empty() ? L"" : lines[0]);
            EXPECT_TRUE(HasLine(lines, path, L"not a regular file")) << lines.size();
            struct stat st;
            // lstat examines the pipe itself rather than following it, so S_ISFIFO proves the
            // failed save left it in place.
            ASSERT_EQ(::lstat((dir / s.leaf).c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            // Removed so the next block can put a regular file at the same name.
            fs::remove(dir / s.leaf);
        }
        {
            // A disk that takes no more than 10 bytes of a file: the earlier file stays.
            vlmtest::WriteFileBytes(dir / s.leaf, "earlier\n");
            vlmtest::LogCapture log;
            {
                // The limit is scoped to the save alone, so the read-back below is not limited. A
                // save longer than 10 bytes fails with the system's "File too large".
                vlmtest::FileSizeLimit limit(10);
                EXPECT_EQ(s.save(path), vlm::vlmFailure);
            }
            const std::vector<std::wstring> lines = log.Texts();
            EXPECT_TRUE(HasLine(lines, s.summary + path, L""));
            EXPECT_TRUE(HasLine(lines, path, L"File too large")) << lines.size();
            // The earlier 8 bytes survive whole, so the failed save neither truncated nor
            // overwrote the file at the name.
            EXPECT_EQ(vlmtest::ReadFileBytes(dir / s.leaf), "earlier\n");
        }
    }
}
