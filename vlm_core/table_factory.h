// The table factory of one landscape layer and the table set of a scenario.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

class ILayer_INT32;
class ITable_ClassDescriptors;
class ITable_EdgeDepth;
class ITable_EdgeContrast;
class ITable_Resistance;
class ITable_Similarity;
class IOptions;
class INumerics;
class IStrings;

// Makes the class descriptor table of one layer (once, at construction) and
// typed tables over that layer's class indices, each read from its file.
class ITable_Factory {
public:
    // fixed: a fixed-depth table (always made, the path is not used);
    // otherwise the variable table read from path. Empty when the path is
    // empty or the file does not load, unless the keep flag is set.
    virtual std::shared_ptr<ITable_EdgeDepth> CreateEdgeDepth(const std::wstring& path, bool fixed) = 0;
    virtual std::shared_ptr<ITable_EdgeContrast> CreateEdgeContrast(const std::wstring& path) = 0;
    virtual std::shared_ptr<ITable_Resistance> CreateResistance(const std::wstring& path) = 0;
    virtual std::shared_ptr<ITable_Similarity> CreateSimilarity(const std::wstring& path) = 0;
    // The factory's class descriptor table; the path is not used.
    virtual std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors(const std::wstring& path) = 0;
    virtual ~ITable_Factory() = default;
};

// The tables of a scenario, rebuilt from a factory whenever the model's
// landscape layer is set.
class ITables {
public:
    virtual bool ReservedA() = 0;
    // With option pclEDGE_DEPTH_FIXED_USE the fixed table, holding numeric
    // pclEDGE_DEPTH_FIXED_VAL (written on every call); otherwise the variable
    // table. Null when the table is not loaded (before the first Rebuild, or
    // since a Release). Pointers stay valid until the next Rebuild or Release.
    virtual ITable_EdgeDepth* get_EdgeDepth(int32_t unused = 0) = 0;
    // 1 for the kinds 1 (fixed) and 2 (variable), 10 otherwise; changes nothing.
    virtual int32_t SelectEdgeDepth(int32_t kind) = 0;
    virtual ITable_EdgeContrast* get_EdgeContrast() = 0;
    virtual ITable_Similarity* get_Similarity() = 0;
    virtual ITable_Resistance* get_Resistance() = 0;
    virtual std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors() = 0;
    // Replaces every table, in the order fixed edge depth, variable edge depth,
    // edge contrast, resistance, similarity, class descriptors; the paths come
    // from the strings 60001 .. 60005.
    virtual void Rebuild(std::shared_ptr<ITable_Factory> factory) = 0;
    // Lets go of every table until the next Rebuild.
    virtual void Release() = 0;
    virtual ~ITables() = default;
};

// A table read from a file of |unneeded| (no selected metric needs it) says
// nothing when it does not load: the consistency check has said so once.
std::shared_ptr<ITable_Factory> CreateTableFactory(std::shared_ptr<ILayer_INT32> layer,
                                                   const std::wstring& class_descriptor_path, bool keep,
                                                   const std::vector<std::wstring>& unneeded = {});
std::shared_ptr<ITables> CreateTables(std::shared_ptr<IOptions> options, std::shared_ptr<INumerics> numerics,
                                      std::shared_ptr<IStrings> strings);

}  // namespace vlm
