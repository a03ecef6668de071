// The drivers of the process, in one fixed order, found by identifier or by position.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "iodrv.h"

namespace vlm_io {

class IIODrv_Registry {
public:
    // Appends the driver at the next position and files it under its get_ID.
    virtual void Register(spIODrv driver) = 0;
    // Removes the identifier from lookups by Find; positions are kept.
    virtual void Unregister(const std::wstring& id) = 0;
    virtual uint64_t get_Count() const = 0;
    // The driver with exactly this identifier (letter case matters), or empty.
    virtual spIODrv Find(const std::wstring& id) const = 0;
    // The driver at a position counted from 0 in registration order, or empty.
    virtual spIODrv get_At(int32_t position) const = 0;
    virtual ~IIODrv_Registry() = default;
};

using spIODrv_Registry = std::shared_ptr<IIODrv_Registry>;

class CIODrv_Registry : public IIODrv_Registry {
public:
    CIODrv_Registry();
    void Register(spIODrv driver) override;
    void Unregister(const std::wstring& id) override;
    uint64_t get_Count() const override;
    spIODrv Find(const std::wstring& id) const override;
    spIODrv get_At(int32_t position) const override;

private:
    std::map<std::wstring, spIODrv> m_ByID;
    std::map<int32_t, spIODrv> m_ByPosition;
};

// A registry holding the ten drivers: ASCII, raw 8/16/32-bit, GeoTIFF, BT,
// EHDR, EIMG, PCRaster, SagaGIS, in this order.
spIODrv_Registry CreateIODrvRegistry();

}  // namespace vlm_io
