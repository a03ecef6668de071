// The driver registry and the input palettes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <gdal.h>

#include "raster_io/input_palette.h"
#include "raster_io/iodrv.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/iodrv_registry.h"
#include "vlm_core/layer_info.h"

using namespace vlm_io;

// Each row gives the expected identity of the driver at the same index, so the table order is the
// registry order that the loop checks.
TEST(DriverRegistry, FixedOrderAndIdentities) {
    struct Row {
        const wchar_t *id, *idf, *caption, *ext;
    };
    const Row table[] = {
        {L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2", L"IDF_ASCII", L"Raw ASCII grid", L".asc"},
        {L"55A839EB-189A-49ee-BC95-71B8AF2AE677", L"IDF_8BIT", L"Raw 8-bit integer grid", L".raw"},
        {L"564E0049-69F4-45ac-964F-BC78C263EEA0", L"IDF_16BIT", L"Raw 16-bit integer grid", L".raw"},
        {L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2", L"IDF_32BIT", L"Raw 32-bit integer grid", L".raw"},
        {L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D", L"IDF_GeoTIFF", L"GeoTIFF grid (.tif)", L".tif"},
        {L"2214AF15-F60D-4170-A311-D1C1F35170D7", L"IDF_BT", L"VTP binary terrain format grid (.bt)", L".bt"},
        {L"E3C172E2-A738-439e-9878-4D377F7DB0DE", L"IDF_EHDR", L"ESRI header labelled grid (.bil)", L".bil"},
        {L"C9A6B42C-54C2-4685-A72C-7CEE9846FA7C", L"IDF_EIMG", L"ERDAS Imagine grid (.img)", L".img"},
        {L"AA451857-AC48-4537-A49E-A93975C78B9E", L"IDF_PCRaster", L"PCRaster grid (.map)", L".map"},
        {L"655B3392-8C56-4075-9F2C-5FACD445C01E", L"IDF_SagaGIS", L"SAGA GIS binary format grid (.sdat)", L".sdat"},
    };
    auto registry = CreateIODrvRegistry();
    // The loop below hard-codes ten, so this assertion guards every table index it reads.
    ASSERT_EQ(registry->get_Count(), 10u);
    // Collecting each driver's IDF code into a set and finding ten entries at the end shows that
    // no two drivers share a code.
    std::set<std::wstring> codes;
    for (int32_t i = 0; i < 10; ++i) {
        auto drv = registry->get_At(i);
        ASSERT_TRUE(drv) << i;
        EXPECT_EQ(drv->get_ID(), table[i].id);
        EXPECT_EQ(drv->get_IDF(), table[i].idf);
        EXPECT_EQ(drv->get_Caption(), table[i].caption);
        EXPECT_EQ(drv->get_Extension(), table[i].ext);
        // Find by identifier must hand back the very instance get_At returned, so the shared
        // pointers compare equal rather than just the fields.
        EXPECT_EQ(registry->Find(table[i].id), drv);
        codes.insert(drv->get_IDF());
    }
    EXPECT_EQ(codes.size(), 10u);
    // Indices just outside 0..9 on either side yield an empty pointer instead of throwing.
    EXPECT_FALSE(registry->get_At(-1));
    EXPECT_FALSE(registry->get_At(10));

    // The GeoTIFF identifier finds the GeoTIFF driver, never the base; lookups are exact-case.
    auto tif = registry->Find(L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D");
    // The dynamic_cast checks the concrete class behind the identifier, not just its reported
    // fields.
    EXPECT_NE(dynamic_cast<CIODrv_GDAL_GeoTIFF*>(tif.get()), nullptr);
    EXPECT_FALSE(registry->Find(L"63B45E15-C8E5-44F6-A9AB-60E1852CDB5D"));
    EXPECT_FALSE(registry->Find(L""));

    // Making the registry registers the six GDAL format drivers.
    for (const char* name : {"GTiff", "BT", "EHdr", "HFA", "PCRaster", "SAGA"})
        EXPECT_NE(GDALGetDriverByName(name), nullptr) << name;

    // After Unregister the identifier no longer resolves; an unknown identifier is ignored and
    // leaves the other drivers in place.
    registry->Unregister(L"2214AF15-F60D-4170-A311-D1C1F35170D7");
    EXPECT_FALSE(registry->Find(L"2214AF15-F60D-4170-A311-D1C1F35170D7"));
    registry->Unregister(L"not registered");
    EXPECT_TRUE(registry->Find(L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2"));
}

TEST(InputPalettes, EmptyThenFilledFromTheRegistry) {
    // Fresh palettes of both value types start empty: selection -1, count 0, begin index 0, and
    // item lookups give empty pointers.
    auto ints = CreateInputPalletteINT32();
    auto floats = CreateInputPalletteFLT32();
    EXPECT_EQ(ints->get_Selection(), -1);
    EXPECT_EQ(ints->get_Count(), 0);
    EXPECT_EQ(ints->get_IdxBegin(), 0);
    EXPECT_FALSE(ints->get_Item(0));
    EXPECT_FALSE(ints->get_SelectedItem());

    auto registry = CreateIODrvRegistry();
    // get_Count is unsigned (compared with 10u above), so it is cast to match the signed index the
    // palettes take.
    for (int32_t i = 0; i < static_cast<int32_t>(registry->get_Count()); ++i) {
        ints->AddDriver(registry->get_At(i));
        floats->AddDriver(registry->get_At(i));
    }
    ASSERT_EQ(ints->get_Count(), 10);
    ASSERT_EQ(floats->get_Count(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        // Each entry keeps the registry's driver pointer in registry order, an empty prompt and
        // its own layer record bound to that driver's ID.
        EXPECT_EQ(ints->get_Item(i)->m_Driver, registry->get_At(i));
        EXPECT_EQ(ints->get_Item(i)->m_Prompt, L"");
        EXPECT_EQ(ints->get_Item(i)->m_LayerInfo->get_DriverID(), registry->get_At(i)->get_ID());
    }
    auto raw8 = ints->get_Item(1);
    EXPECT_EQ(raw8->m_Driver->get_IDF(), L"IDF_8BIT");
    // The integer and float palettes seed different defaults for the same 8-bit entry: 127 and 99
    // here, 9999 and 999 in the float palette.
    EXPECT_EQ(raw8->m_LayerInfo->get_NoDataValue(), 127);
    EXPECT_EQ(raw8->m_LayerInfo->get_BackgroundValue(), 99);
    EXPECT_EQ(floats->get_Item(1)->m_LayerInfo->get_NoDataValue(), 9999.0f);
    EXPECT_EQ(floats->get_Item(1)->m_LayerInfo->get_BackgroundValue(), 999.0f);
    EXPECT_EQ(ints->get_Item(4)->m_LayerInfo->get_DriverLib(), L"GDAL");
    EXPECT_FALSE(ints->get_Item(-1));
    EXPECT_FALSE(ints->get_Item(10));

    ints->set_Selection(3);
    ASSERT_TRUE(ints->get_SelectedItem());
    EXPECT_EQ(ints->get_SelectedItem()->m_Driver->get_IDF(), L"IDF_32BIT");
    // set_Selection stores 42 unchanged with no range check, and get_SelectedItem then finds no
    // entry and returns empty.
    ints->set_Selection(42);
    EXPECT_EQ(ints->get_Selection(), 42);
    EXPECT_FALSE(ints->get_SelectedItem());

    // Edits of an entry's record are seen by the next lookup.
    ints->get_Item(2)->m_LayerInfo->set_RowCount(200);
    EXPECT_EQ(ints->get_Item(2)->m_LayerInfo->get_RowCount(), 200);
}
