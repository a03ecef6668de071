// The analysis engine interface and the engine builders the session keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "progress.h"

namespace vlm {

class IModel_CAT;
class IResultsetSTD;

// Runs the model's batch in one analysis type and returns its result sets.
class IVLM_Engine {
public:
    // Whether the run produces rows of the level: the level's option is on
    // and the model selects metrics of that level (first source).
    virtual bool IsCellLevelRequired() = 0;
    virtual bool IsPatchLevelRequired() = 0;
    virtual bool IsClassLevelRequired() = 0;
    virtual bool IsLandscapeLevelRequired() = 0;
    // The engine's own reporter, made with the engine; may be polled from
    // another thread while the run goes on.
    virtual std::shared_ptr<IProgressReporter> GetProgressReporter() = 0;
    // Runs the whole batch on the calling thread; never throws. Returns a
    // copy of the engine's result sets.
    virtual std::vector<std::shared_ptr<IResultsetSTD>> RunGuarded() = 0;
    virtual ~IVLM_Engine() = default;
};

// Makes the engine of one analysis type.
class IEngineBuilder {
public:
    // A new engine when the type is the builder's own, else an empty pointer.
    // The run counter is the session's; the engine increments it per run.
    virtual std::shared_ptr<IVLM_Engine> Build(int32_t analysis_type, std::shared_ptr<IModel_CAT> model,
                                               int32_t* run_counter) = 0;
    virtual ~IEngineBuilder() = default;
};

using EngineBuilderList = std::vector<std::shared_ptr<IEngineBuilder>>;

// Appends the builders of the engines, in the order of the analysis types
// 1 to 7. Called once by the session's constructor.
void RegisterEngineBuilders(EngineBuilderList& builders);

}  // namespace vlm
