// The builders the session asks for the engine of a run, one per analysis type.
#include "engine.h"
#include "engine_nstd.h"
#include "engine_pupp.h"
#include "engine_rnov.h"
#include "engine_rwov.h"
#include "engine_xmwa.h"
#include "engine_xuni.h"
#include "engine_xupt.h"
#include "vlm_defs.h"

namespace {

// Each builder serves one analysis type, fixed by the TypeId template argument. Build makes an
// engine only when the asked type equals that id, and a null result means the type belongs to
// another builder.
template <typename Engine, int32_t TypeId>
class CEngineBuilder : public vlm::IEngineBuilder {
public:
    std::shared_ptr<vlm::IVLM_Engine> Build(int32_t analysis_type, std::shared_ptr<vlm::IModel_CAT> model,
                                            int32_t* run_counter) override {
        if (analysis_type != m_TypeId) return nullptr;
        // The model is moved into the new engine's constructor, and the run counter pointer is
        // passed to it unchanged.
        return std::make_shared<Engine>(std::move(model), run_counter);
    }

private:
    int32_t m_TypeId = TypeId;
};

}  // namespace

// Each of these names binds one engine class to its type id. For example, a request for atXUNI
// makes an engine only through CEngineBuilder_XUNI, because the other six builders compare against
// their own ids.
class CEngineBuilder_NSTD : public CEngineBuilder<vlm::CEngine_NSTD, vlm::atNSTD> {};
class CEngineBuilder_XMWA : public CEngineBuilder<vlm::CEngine_XMWA, vlm::atXMWA> {};
class CEngineBuilder_XUPT : public CEngineBuilder<vlm::CEngine_XUPT, vlm::atXUPT> {};
class CEngineBuilder_XUNI : public CEngineBuilder<vlm::CEngine_XUNI, vlm::atXUNI> {};
class CEngineBuilder_PUPP : public CEngineBuilder<vlm::CEngine_PUPP, vlm::atPUPP> {};
class CEngineBuilder_RWOV : public CEngineBuilder<vlm::CEngine_RWOV, vlm::atRWOV> {};
class CEngineBuilder_RNOV : public CEngineBuilder<vlm::CEngine_RNOV, vlm::atRNOV> {};

namespace vlm {

// Appends one builder per engine class, in this order, to whatever the list already holds, so a
// second call adds all seven again. The empty registration defines the same function, so only one
// of the two may be linked into a program.
void RegisterEngineBuilders(EngineBuilderList& builders) {
    builders.push_back(std::make_shared<CEngineBuilder_NSTD>());
    builders.push_back(std::make_shared<CEngineBuilder_XMWA>());
    builders.push_back(std::make_shared<CEngineBuilder_XUPT>());
    builders.push_back(std::make_shared<CEngineBuilder_XUNI>());
    builders.push_back(std::make_shared<CEngineBuilder_PUPP>());
    builders.push_back(std::make_shared<CEngineBuilder_RWOV>());
    builders.push_back(std::make_shared<CEngineBuilder_RNOV>());
}

}  // namespace vlm
