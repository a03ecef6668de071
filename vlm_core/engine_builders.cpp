// The builders the session asks for the engine of a run, one per analysis type.
#include "engine.h"
#include "engine_nstd.h"
#include "vlm_defs.h"

namespace {

template <typename Engine, int32_t TypeId>
class CEngineBuilder : public vlm::IEngineBuilder {
public:
    std::shared_ptr<vlm::IVLM_Engine> Build(int32_t analysis_type, std::shared_ptr<vlm::IModel_CAT> model,
                                            int32_t* run_counter) override {
        if (analysis_type != m_TypeId) return nullptr;
        return std::make_shared<Engine>(std::move(model), run_counter);
    }

private:
    int32_t m_TypeId = TypeId;
};

}  // namespace

class CEngineBuilder_NSTD : public CEngineBuilder<vlm::CEngine_NSTD, vlm::atNSTD> {};

namespace vlm {

void RegisterEngineBuilders(EngineBuilderList& builders) {
    builders.push_back(std::make_shared<CEngineBuilder_NSTD>());
}

}  // namespace vlm
