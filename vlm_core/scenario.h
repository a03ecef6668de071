// A scenario: one complete, named set of analysis settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

class IMetrics;
class IOptions;
class INumerics;
class IStrings;
class ITables;

class IScenario {
public:
    virtual std::wstring get_Name() const = 0;
    virtual std::wstring get_Description() const = 0;
    // Neither setter notifies the change tracker.
    virtual void set_Name(const std::wstring& name) = 0;
    virtual void set_Description(const std::wstring& description) = 0;
    // The parts by reference: the engines read them from several threads at
    // once, and copying a shared pointer there makes every thread write its count.
    virtual const std::shared_ptr<IMetrics>& get_Metrics() const = 0;
    virtual const std::shared_ptr<IOptions>& get_Options() const = 0;
    virtual const std::shared_ptr<INumerics>& get_Numerics() const = 0;
    virtual const std::shared_ptr<IStrings>& get_Strings() const = 0;
    virtual const std::shared_ptr<ITables>& get_Tables() const = 0;
    // The catalogue's get_SelectedCount for the same arguments.
    virtual uint32_t CountMetrics(int32_t level, bool first_only) const = 0;
    virtual ~IScenario() = default;
};

class CScenario : public IScenario {
public:
    explicit CScenario(const std::wstring& name);
    std::wstring get_Name() const override { return m_Name; }
    std::wstring get_Description() const override { return m_Description; }
    void set_Name(const std::wstring& name) override { m_Name = name; }
    void set_Description(const std::wstring& description) override { m_Description = description; }
    const std::shared_ptr<IMetrics>& get_Metrics() const override { return m_Metrics; }
    const std::shared_ptr<IOptions>& get_Options() const override { return m_Options; }
    const std::shared_ptr<INumerics>& get_Numerics() const override { return m_Numerics; }
    const std::shared_ptr<IStrings>& get_Strings() const override { return m_Strings; }
    const std::shared_ptr<ITables>& get_Tables() const override { return m_Tables; }
    uint32_t CountMetrics(int32_t level, bool first_only) const override;

private:
    std::wstring m_Name;
    std::wstring m_Description;
    std::shared_ptr<IMetrics> m_Metrics;
    std::shared_ptr<IOptions> m_Options;
    std::shared_ptr<INumerics> m_Numerics;
    std::shared_ptr<IStrings> m_Strings;
    std::shared_ptr<ITables> m_Tables;
};

std::shared_ptr<IScenario> create_Scenario(const std::wstring& name);

}  // namespace vlm
