/*
 * Keeps the process's I/O drivers in two maps, one by position in registration order and one by
 * get_ID, and builds the default registry of ten drivers. Unregister drops only the identifier
 * entry, so get_Count and get_At still see a removed driver while Find no longer finds it.
 */
#include "iodrv_registry.h"

#include <boost/numeric/conversion/cast.hpp>

#include "iodrv_ascii.h"
#include "iodrv_gdal.h"
#include "iodrv_raw.h"
#include "raster_format.h"
#include "vlm_core/vlm_services.h"

namespace vlm_io {

CIODrv_Registry::CIODrv_Registry() { dbg_Checkpoint(101); }

void CIODrv_Registry::Register(spIODrv driver) {
    dbg_Checkpoint(103);
    // A null driver is skipped without using up a position.
    if (!driver) return;
    // The next position is the current count, so positions run 0, 1, 2… with no gaps.
    const auto position = static_cast<int32_t>(m_ByPosition.size());
    m_ByPosition[position] = driver;
    // A repeated identifier replaces the earlier driver in Find, while both keep their positions.
    m_ByID[driver->get_ID()] = driver;
}

void CIODrv_Registry::Unregister(const std::wstring& id) {
    dbg_Checkpoint(104);
    m_ByID.erase(id);
}

uint64_t CIODrv_Registry::get_Count() const { return static_cast<uint64_t>(m_ByPosition.size()); }

spIODrv CIODrv_Registry::Find(const std::wstring& id) const {
    dbg_Checkpoint(105);
    auto it = m_ByID.find(id);
    return it == m_ByID.end() ? spIODrv() : it->second;
}

spIODrv CIODrv_Registry::get_At(int32_t position) const {
    dbg_Checkpoint(106);
    // numeric_cast throws if more drivers have been registered than int32_t can number.
    const auto count = boost::numeric_cast<int32_t>(m_ByPosition.size());
    if (position < 0 || position >= count) return spIODrv();
    auto it = m_ByPosition.find(position);
    return it == m_ByPosition.end() ? spIODrv() : it->second;
}

spIODrv_Registry CreateIODrvRegistry() {
    dbg_Checkpoint(107);
    auto registry = std::make_shared<CIODrv_Registry>();
    registry->Register(std::make_shared<CIODrv_ASCII>());
    registry->Register(std::make_shared<CIODrv_Raw08BIT>());
    registry->Register(std::make_shared<CIODrv_Raw16BIT>());
    registry->Register(std::make_shared<CIODrv_Raw32BIT>());
    registry->Register(std::make_shared<CIODrv_GDAL_GeoTIFF>());
    registry->Register(std::make_shared<CIODrv_GDAL_BT>());
    registry->Register(std::make_shared<CIODrv_GDAL_EHDR>());
    registry->Register(std::make_shared<CIODrv_GDAL_EIMG>());
    registry->Register(std::make_shared<CIODrv_GDAL_PCRaster>());
    registry->Register(std::make_shared<CIODrv_GDAL_SagaGIS>());
    // Before any file is read on several threads (the GDAL drivers above did it already).
    RegisterFormatsToIdentify();
    return registry;
}

}  // namespace vlm_io
