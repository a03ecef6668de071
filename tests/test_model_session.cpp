// The session: process-wide slot, services, batch lines, file names,
// palettes, layer loading through the driver registry and the engine factory.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "raster_io/input_palette.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace {

using Record = std::shared_ptr<vlm::ILayer_INFO<int32_t>>;

// Each test gets a fresh session with a NoUI, installed in the process-wide slot. TearDown puts
// the previous session back, so later tests find the slot as it was.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<vlmtest::NoUI>();
        session = vlm::create_Session(ui);
        previous = vlm::set_Session(session);
    }
    void TearDown() override { vlm::set_Session(previous); }

    // A fresh default record of the driver with this type code.
    Record DefaultRecord(const std::wstring& idf) {
        // Scans the input palette for the driver whose type code matches, and returns a new record
        // from that driver. If none matches, it fails the test and returns null.
        auto palette = session->get_IOServices()->get_InputPaletteINT32();
        for (int32_t i = 0; i < static_cast<int32_t>(palette->get_Count()); ++i) {
            auto item = palette->get_Item(i);
            if (item->m_Driver->get_IDF() == idf) {
                auto copy = item->m_Driver->NewLayerInfoINT32();
                return copy;
            }
        }
        ADD_FAILURE() << "no driver for the type code";
        return nullptr;
    }

    Record FromLine(const std::wstring& line) {
        // Parses the line into a batch entry, then lets the session's batch liner build a record.
        // The result is null when the line names no known driver.
        vlm::CBatchEntry entry(line, false);
        return session->get_BatchLiner()->LayerInfoFromBatchLine(entry);
    }

    std::shared_ptr<vlm::IUI> ui;
    std::shared_ptr<vlm::ISession> session;
    std::shared_ptr<vlm::ISession> previous;
};

TEST(SessionSlot, SetReturnsThePreviousSession) {
    // set_Session returns whatever was installed before. Clearing the slot first makes the next
    // call return null, and the last call restores the earlier session.
    auto before = vlm::set_Session(nullptr);
    EXPECT_FALSE(vlm::get_Session());
    auto s = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
    EXPECT_FALSE(vlm::set_Session(s));
    EXPECT_EQ(vlm::get_Session(), s);
    EXPECT_EQ(vlm::set_Session(before), s);
}

TEST_F(Session, ServicesAreTheSessionItself) {
    EXPECT_EQ(session->get_UI(), ui);
    EXPECT_NE(session->get_IOServices(), nullptr);
    // The IO services, batch liner, engine factory and active-model service are all interfaces of
    // the session object itself, so cross-casting each one back to ISession yields the session
    // pointer.
    EXPECT_EQ(static_cast<void*>(dynamic_cast<vlm::ISession*>(session->get_IOServices())),
              static_cast<void*>(session.get()));
    EXPECT_EQ(dynamic_cast<vlm::ISession*>(session->get_BatchLiner()), session.get());
    EXPECT_EQ(dynamic_cast<vlm::ISession*>(session->get_EngineFactory()), session.get());
    EXPECT_EQ(dynamic_cast<vlm::ISession*>(session->get_ActiveModelService()), session.get());

    EXPECT_EQ(session->get_Text(5), L"");
    session->set_Text(5, L"five");
    // A second set_Text for the same id replaces the first. AcceptText(6, ...) stores nothing, so
    // id 6 still reads empty.
    session->set_Text(5, L"cinq");
    EXPECT_EQ(session->get_Text(5), L"cinq");
    session->AcceptText(6, L"ignored");
    EXPECT_EQ(session->get_Text(6), L"");

    auto model = vlm::create_Model_CAT(1);
    auto* active = session->get_ActiveModelService();
    EXPECT_FALSE(active->get_ActiveModel());
    active->set_ActiveModel(model);
    EXPECT_EQ(active->get_ActiveModel(), model);
}

TEST_F(Session, PalettesAreBuiltOnceInRegistrationOrder) {
    auto* io = session->get_IOServices();
    auto palette = io->get_InputPaletteINT32();
    // The palette is built on the first request and then cached. It lists the ten drivers in
    // registration order, and each entry's record carries its own driver's id. The float palette
    // is cached too and has the same count.
    EXPECT_EQ(palette, io->get_InputPaletteINT32());
    const std::vector<std::wstring> order = {L"IDF_ASCII",    L"IDF_8BIT", L"IDF_16BIT", L"IDF_32BIT",
                                             L"IDF_GeoTIFF",  L"IDF_BT",   L"IDF_EHDR",  L"IDF_EIMG",
                                             L"IDF_PCRaster", L"IDF_SagaGIS"};
    ASSERT_EQ(palette->get_Count(), static_cast<int64_t>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        auto item = palette->get_Item(static_cast<int32_t>(i));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->m_Driver->get_IDF(), order[i]);
        EXPECT_EQ(item->m_LayerInfo->get_DriverID(), item->m_Driver->get_ID());
    }
    auto floats = io->get_InputPaletteFLT32();
    EXPECT_EQ(floats, io->get_InputPaletteFLT32());
    EXPECT_EQ(floats->get_Count(), static_cast<int64_t>(order.size()));
}

// ---- batch lines --------------------------------------------------------------

TEST_F(Session, BatchLineOfAnAsciiRecordCarriesNumbers) {
    auto rec = DefaultRecord(L"IDF_ASCII");
    rec->set_NameExternal(L"D:\\maps\\cover.asc");
    rec->set_CellSize(30);
    rec->set_RowCount(200);
    rec->set_ColCount(300);
    // The ASCII line holds the name, the cell size with four decimals, the background, rows,
    // columns, band, no-data and the type code, separated by ", ".
    EXPECT_EQ(session->get_BatchLiner()->BatchLineFromLayerInfo(rec),
              L"D:\\maps\\cover.asc, 30.0000, 999, 200, 300, 1, 9999, IDF_ASCII");
}

// Sizes come from the file; the no-data value is left to it ("x") only
// where it is what "x" gives: a file that cannot be read declares none, so
// "x" gives 0 and any other value is written.
TEST_F(Session, BatchLineOfAGeoTiffRecordTakesValuesFromTheFile) {
    auto rec = DefaultRecord(L"IDF_GeoTIFF");
    rec->set_NameExternal(L"D:\\maps\\cover.tif");
    rec->set_CellSize(12.5);
    rec->set_RowCount(7);
    rec->set_ColCount(8);
    rec->set_NoDataValue(0);
    // The record's 12.5 cell size and its 7 by 8 grid are replaced by x. No-data 0 becomes x as
    // well, while -5 is written out.
    EXPECT_EQ(session->get_BatchLiner()->BatchLineFromLayerInfo(rec),
              L"D:\\maps\\cover.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    rec->set_NoDataValue(-5);
    EXPECT_EQ(session->get_BatchLiner()->BatchLineFromLayerInfo(rec),
              L"D:\\maps\\cover.tif, x, 999, x, x, 1, -5, IDF_GeoTIFF");
}

TEST_F(Session, BatchLineIsRefusedForUnknownDriversAndCommas) {
    vlmtest::LogCapture log;
    auto* liner = session->get_BatchLiner();
    auto stray = std::make_shared<vlm::CLayer_INFO<int32_t>>(L"no-such-driver", L"x", L"built-in");
    // A record whose driver id the registry lacks yields an empty line and logs nothing.
    EXPECT_EQ(liner->BatchLineFromLayerInfo(stray), L"");
    EXPECT_TRUE(log.Texts().empty());

    auto rec = DefaultRecord(L"IDF_ASCII");
    rec->set_NameExternal(L"/data/a,b.asc");
    // A comma in the file name would split the name field, so the line is refused. One error names
    // the path and mentions the comma.
    EXPECT_EQ(liner->BatchLineFromLayerInfo(rec), L"");
    ASSERT_EQ(log.log().entries.size(), 1u);
    EXPECT_EQ(log.log().entries[0].first, vlm::lmtError);
    EXPECT_NE(log.log().entries[0].second.find(L"/data/a,b.asc"), std::wstring::npos);
    EXPECT_NE(log.log().entries[0].second.find(L"comma"), std::wstring::npos);
}

TEST_F(Session, BatchLinesReadBackIntoRecords) {
    struct Case {
        std::wstring line;
        bool parsed;
        bool record;
        double cell;
        int32_t background, rows, cols, band, nodata;
    };
    // Records start with no-data 9999 and background 999 (the 8-bit driver: 127 and 99).
    const std::vector<Case> cases = {
        {L"/m/a.asc, 30.0000, 999, 200, 300, 1, 9999, IDF_ASCII", true, true, 30, 999, 200, 300, 1, 9999},
        {L" /m/a.asc ,30,-999,  20,30,2,-7,IDF_ASCII ", true, true, 30, 999, 20, 30, 2, -7},
        {L"/m/a.asc, X, 5, x, X, 1, x, IDF_ASCII", true, true, 0, 5, 0, 0, 1, 0},
        {L"/m/a.asc, 10, 5, 3, 4, IDF_ASCII", true, true, 10, 5, 3, 4, 1, 9999},
        {L"/m/a.asc, 10, 5, 3, 4, 3, IDF_ASCII", true, true, 10, 5, 3, 4, 3, 9999},
        {L"/m/b.raw, 10, 5, 3, 4, IDF_8BIT", true, true, 10, 5, 3, 4, 1, 127},
        {L"/m/a.asc, 10, 5, 3, 4, 1, 0, idf_ascii", true, false, 0, 0, 0, 0, 0, 0},
        {L"/m/a.asc, 10, 5, 3, IDF_ASCII", false, false, 0, 0, 0, 0, 0, 0},
        {L"/m/a.asc, 10, 5, 3, 4, 1, 0, 0, IDF_ASCII", false, false, 0, 0, 0, 0, 0, 0},
        {L"/m/a.asc, 10, x, 3, 4, 1, 0, IDF_ASCII", false, true, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        vlm::CBatchEntry entry(c.line, false);
        EXPECT_EQ(entry.get_Parsed(), c.parsed) << vlm::ToUtf8(c.line);
        if (!c.parsed) continue;
        auto rec = session->get_BatchLiner()->LayerInfoFromBatchLine(entry);
        EXPECT_EQ(static_cast<bool>(rec), c.record) << vlm::ToUtf8(c.line);
        if (!rec) continue;
        // Only the 8-bit case uses b.raw. All other lines name /m/a.asc after trimming.
        EXPECT_EQ(rec->get_NameExternal(), c.line.find(L"b.raw") != std::wstring::npos ? L"/m/b.raw" : L"/m/a.asc");
        EXPECT_EQ(rec->get_CellSize(), c.cell);
        EXPECT_EQ(rec->get_BackgroundValue(), c.background);
        EXPECT_EQ(rec->get_RowCount(), c.rows);
        EXPECT_EQ(rec->get_ColCount(), c.cols);
        EXPECT_EQ(rec->get_Band(), c.band);
        EXPECT_EQ(rec->get_NoDataValue(), c.nodata);
        // Every record read from a batch line allows class zero, whatever the driver.
        EXPECT_TRUE(rec->get_AllowClassZero());
    }
}

TEST_F(Session, AWrittenLineReadsBackAsTheSameRecord) {
    auto rec = DefaultRecord(L"IDF_32BIT");
    rec->set_NameExternal(L"/maps/my cover.raw");
    rec->set_CellSize(2.5);
    rec->set_RowCount(11);
    rec->set_ColCount(13);
    rec->set_BackgroundValue(42);
    rec->set_NoDataValue(-1);
    // Writing a record and reading the line back keeps the driver, a name containing a space, and
    // every numeric field.
    auto line = session->get_BatchLiner()->BatchLineFromLayerInfo(rec);
    auto back = FromLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_DriverID(), rec->get_DriverID());
    EXPECT_EQ(back->get_NameExternal(), rec->get_NameExternal());
    EXPECT_EQ(back->get_CellSize(), 2.5);
    EXPECT_EQ(back->get_RowCount(), 11);
    EXPECT_EQ(back->get_ColCount(), 13);
    EXPECT_EQ(back->get_BackgroundValue(), 42);
    EXPECT_EQ(back->get_NoDataValue(), -1);  // no-data is kept with its sign (the census reads its absolute value)
}

// ---- input/output services -------------------------------------------------------

TEST_F(Session, MakeUniqueFileNameSkipsExistingNames) {
    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "a1.tmp", "x");
    vlmtest::WriteFileBytes(dir / "a2.tmp", "x");
    auto* io = session->get_IOServices();
    // The %d in the pattern takes the first number from 1 whose file is absent. Since a1 and a2
    // exist, the result is a3.
    EXPECT_EQ(io->MakeUniqueFileName(vlm::FromPath(dir.path()), L"a%d.tmp"), dir.wpath("a3.tmp"));
    // The path of an existing file stands for its folder.
    EXPECT_EQ(io->MakeUniqueFileName(dir.wpath("a1.tmp"), L"a%d.tmp"), dir.wpath("a3.tmp"));
    // A path that does not exist is taken as the folder itself.
    EXPECT_EQ(io->MakeUniqueFileName(dir.wpath("sub"), L"b%d.tmp"), vlm::FromPath(dir / "sub" / "b1.tmp"));
}

TEST_F(Session, UnknownDriverIdIsReported) {
    vlmtest::LogCapture log;
    auto stray = std::make_shared<vlm::CLayer_INFO<int32_t>>(L"no-such-driver", L"x", L"built-in");
    stray->set_RowCount(2);
    stray->set_ColCount(2);
    stray->set_CellSize(1);
    auto* io = session->get_IOServices();
    // An unknown driver id makes loading return null. Creating the layer in memory still works,
    // but both saves fail. That gives three identical error lines, one for the load and one for
    // each save.
    EXPECT_FALSE(io->LoadLayerINT32(stray));
    auto layer = io->CreateLayerINT32(stray);
    ASSERT_TRUE(layer);
    EXPECT_EQ(io->SaveLayerINT32(layer, L""), vlm::vlmFailure);
    auto floats = io->CreateLayerFLT32From(layer->get_LayerInfo());  // cloned: no driver to ask
    ASSERT_TRUE(floats);
    EXPECT_EQ(io->SaveLayerFLT32(floats, L"out.flt"), vlm::vlmFailure);
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>(3, L"IO driver failure (not found).")));
    for (const auto& e : log.log().entries) EXPECT_EQ(e.first, vlm::lmtError);
}

TEST_F(Session, FloatLayerFromAnIntegerRecord) {
    auto rec = DefaultRecord(L"IDF_ASCII");
    rec->set_NameExternal(L"/maps/cover.asc");
    rec->set_RowCount(3);
    rec->set_ColCount(4);
    rec->set_CellSize(10);
    auto* io = session->get_IOServices();
    // The float layer copies the record's path and driver id and spans 3 rows by 4 columns between
    // its begin and end indices, with a frame of width 1 around that range.
    auto layer = io->CreateLayerFLT32FromShared(rec);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->get_LayerInfo().get_FilePath(), L"/maps/cover.asc");
    EXPECT_EQ(layer->get_LayerInfo().get_DriverID(), rec->get_DriverID());
    EXPECT_EQ(layer->get_RowEnd() - layer->get_RowBgn(), 3);
    EXPECT_EQ(layer->get_ColEnd() - layer->get_ColBgn(), 4);
    EXPECT_EQ(layer->get_FrameWidth(), 1);
}

TEST_F(Session, LoadedAsciiLayerMeetsTheRunRequirements) {
    vlmtest::TempDir dir;
    // The file holds the same grid as SmallLayer, so the loaded layer passes with four class
    // names: background plus classes 1, 2 and 3.
    vlmtest::WriteFileBytes(dir / "cover.asc", "1 1 2\n1 2 2\n3 3 999\n");
    auto rec = FromLine(dir.wpath("cover.asc") + L", 30, 999, 3, 3, 1, 9999, IDF_ASCII");
    ASSERT_TRUE(rec);
    auto layer = session->get_IOServices()->LoadLayerINT32(rec);
    ASSERT_TRUE(layer);

    auto model = vlm::create_Model_CAT(1);
    model->get_InputBatch()->Add(rec);
    model->set_Option(50021, true);
    model->set_MetricSelected(10102, true);
    vlmtest::LogCapture log;
    EXPECT_TRUE(model->CheckRunRequirements(layer));
    EXPECT_TRUE(log.Texts().empty());
    auto names = model->get_ClassNames();
    EXPECT_EQ(names.size(), 4u);  // background and the classes 1, 2, 3

    // The same layer fails once its cells are declared too small.
    layer->get_LayerInfo().set_CellSize(0.0005);
    EXPECT_FALSE(model->CheckRunRequirements(layer));
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Cells size too small for layer " + dir.wpath("cover.asc") +
                                                      L" ( < 0.001)"}));
}

// ---- engine factory -------------------------------------------------------------

TEST_F(Session, NoEngineForAnUnknownAnalysisType) {
    auto model = vlm::create_Model_CAT(1);
    session->get_ActiveModelService()->set_ActiveModel(model);
    // Types 0 and 8 have no engine builder, so the factory returns null.
    for (int32_t type : {0, 8}) {
        model->set_AnalysisType(type);
        EXPECT_FALSE(session->get_EngineFactory()->CreateEngine()) << type;
    }
}

TEST_F(Session, EnginesCountRunsOnTheSessionCounter) {
    auto model = vlm::create_Model_CAT(1);
    session->get_ActiveModelService()->set_ActiveModel(model);
    // Both engines share the session counter. Starting from 41, the two runs log run 42 and run
    // 43, and each call to the factory returns a new engine.
    session->set_RunCounter(41);
    auto engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);  // the whole-landscape engine
    auto second = session->get_EngineFactory()->CreateEngine();
    EXPECT_NE(engine, second);
    vlmtest::LogCapture log;
    engine->RunGuarded();
    second->RunGuarded();
    EXPECT_TRUE(log.Contains(L"Starting run 42."));
    EXPECT_TRUE(log.Contains(L"Starting run 43."));
}

TEST_F(Session, RegisteredBuildersAnswerOnlyForTheirOwnType) {
    vlm::EngineBuilderList builders;
    vlm::RegisterEngineBuilders(builders);
    auto model = vlm::create_Model_CAT(1);
    int32_t counter = 0;
    for (size_t i = 0; i < builders.size(); ++i) {
        for (int32_t type = 0; type <= 8; ++type) {
            // Builder i returns an engine only for analysis type i + 1. Every other type from 0 to
            // 8 gives null.
            auto engine = builders[i]->Build(type, model, &counter);
            EXPECT_EQ(static_cast<bool>(engine), type == static_cast<int32_t>(i) + 1) << i << " " << type;
        }
    }
}

}  // namespace
