// Test doubles of the session and the user dialogue for the driver and batch tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "raster_io/iodrv.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/layer_flt32mem.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace vlmtest {

// A user dialogue answering a fixed file name and recording what it was asked.
class FakeUI : public vlm::IUI {
public:
    // One SelectFile call, its arguments kept as given so a test can compare message, wildcard,
    // cancel text and style.
    struct FileRequest {
        std::wstring message, folder, file, wildcard, cancel_text;
        int32_t style;
    };
    // One ShowMessage call; nothing is shown.
    struct Box {
        std::wstring text, caption;
        int32_t style;
    };
    // Returns answer without recording the request, unlike SelectFile.
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override {
        return answer;
    }
    std::wstring SelectFile(const std::wstring& message, const std::wstring& folder, const std::wstring& file,
                            const std::wstring& wildcard, const std::wstring& cancel_text, int32_t style) override {
        // Each call is appended in call order before the same answer is returned.
        requests.push_back({message, folder, file, wildcard, cancel_text, style});
        return answer;
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override {
        boxes.push_back({text, caption, style});
    }
    // Returned by both pickers; empty until a test sets it, and changing it between calls changes
    // what the next pick gets.
    std::wstring answer;
    std::vector<FileRequest> requests;
    std::vector<Box> boxes;
};

// A session offering only the layer factory of its input/output services.
class SessionDouble : public vlm::ISession, public vlm::IIO_Services, public vlm::IBatchLiner {
public:
    // No dialogue through the session: code that asks the session for its UI gets null.
    std::shared_ptr<vlm::IUI> get_UI() override { return nullptr; }
    void set_RunCounter(int32_t) override {}
    vlm::IActiveModel* get_ActiveModelService() override { return nullptr; }
    // The double is its own input/output services and batch liner, so the counters below belong to
    // the object the caller holds.
    vlm::IIO_Services* get_IOServices() override { return this; }
    vlm::IBatchLiner* get_BatchLiner() override { return this; }
    vlm::IEngineFactory* get_EngineFactory() override { return nullptr; }
    void set_Text(int32_t, const std::wstring&) override {}
    std::wstring get_Text(int32_t) override { return std::wstring(); }
    void AcceptText(int32_t, const std::wstring&) override {}

    std::wstring MakeUniqueFileName(const std::wstring&, const std::wstring&) override { return std::wstring(); }
    std::shared_ptr<vlm::ILayer_INT32> LoadLayerINT32(std::shared_ptr<vlm::ILayer_INFO<int32_t>>) override {
        return nullptr;
    }
    // Both saves write nothing and report a fixed 10.
    int32_t SaveLayerINT32(std::shared_ptr<vlm::ILayer_INT32>, const std::wstring&) override { return 10; }
    int32_t SaveLayerFLT32(std::shared_ptr<vlm::ILayer_FLT32>, const std::wstring&) override { return 10; }
    // Every call is counted before the refusal check, so layers_made also counts requests refused
    // through refuse_layers; otherwise the record is handed to an in-memory layer.
    std::shared_ptr<vlm::ILayer_INT32> CreateLayerINT32(std::shared_ptr<vlm::ILayer_INFO<int32_t>> record) override {
        ++layers_made;
        if (refuse_layers) return nullptr;
        return vlm::create_Layer_INT32MEM(record);
    }
    // Unlike the INT32 factory, this one is neither counted nor refused.
    std::shared_ptr<vlm::ILayer_FLT32> CreateLayerFLT32(std::shared_ptr<vlm::ILayer_INFO<float>> record) override {
        return vlm::create_Layer_FLT32MEM(record);
    }
    // The remaining factories, drivers, palettes and batch conversions return null or empty
    // values.
    std::shared_ptr<vlm::ILayer_FLT32> CreateLayerFLT32From(const vlm::ILayer_INFO<int32_t>&) override {
        return nullptr;
    }
    std::shared_ptr<vlm::ILayer_FLT32> CreateLayerFLT32FromShared(std::shared_ptr<vlm::ILayer_INFO<int32_t>>) override {
        return nullptr;
    }
    vlm_io::spIODrv get_DriverOfType(const std::wstring&) const override { return nullptr; }
    std::shared_ptr<vlm_io::IInputPallette_INT32> get_InputPaletteINT32() override { return nullptr; }
    std::shared_ptr<vlm_io::IInputPallette_FLT32> get_InputPaletteFLT32() override { return nullptr; }

    std::shared_ptr<vlm::ILayer_INFO<int32_t>> LayerInfoFromBatchLine(const vlm::CBatchEntry&) override {
        return nullptr;
    }
    std::wstring BatchLineFromLayerInfo(std::shared_ptr<vlm::ILayer_INFO<int32_t>>) override { return std::wstring(); }

    // Counts requests, refused ones included.
    int layers_made = 0;
    bool refuse_layers = false;
};

}  // namespace vlmtest
