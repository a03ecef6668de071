/*
 * Declares the results panel: a run list with a save-ADJ checkbox and save and drop buttons, above
 * a notebook with one wxGrid each for patch, class and landscape results. It can be built by the
 * default constructor and then Create, or in one step by the constructor that takes a parent and
 * calls Create itself. The four handlers are virtual, and the source's event table reaches them by
 * the IDs in the enum below.
 */
#pragma once
// Generated-style layout of the results page.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "runlist.h"

#define SYMBOL_CPNL_RESULTSCATEGORICALBASE_STYLE wxNO_BORDER
#define SYMBOL_CPNL_RESULTSCATEGORICALBASE_IDNAME 10303
#define SYMBOL_CPNL_RESULTSCATEGORICALBASE_SIZE wxSize(186, 84)
#define SYMBOL_CPNL_RESULTSCATEGORICALBASE_POSITION wxDefaultPosition

class CPNL_ResultsCategoricalBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ResultsCategoricalBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // The event table routes by these numbers, so two controls sharing one would share a handler.
    // ID_PNL_RESULTS equals the default window ID 10303 in
    // SYMBOL_CPNL_RESULTSCATEGORICALBASE_IDNAME.
    enum
    {
        ID_PNL_RESULTS = 10303,
        IDC_RUN_LIST = 10368,
        IDC_SAVE_ADJ_CHK = 10379,
        ID_SAVE_SELECTED_RUN = 10360,
        ID_DROP_SELECTED_RUN = 10362,
        ID_DROP_ALL = 10361,
        IDC_TABS = 10336,
        ID_GRD_PATCH_RESULTS = 10306,
        ID_GRD_CLASS_RESULTS = 10314,
        ID_GRD_LAND_RESULTS = 10272,
    };

    CPNL_ResultsCategoricalBASE();
    CPNL_ResultsCategoricalBASE(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_RESULTSCATEGORICALBASE_IDNAME,
                                const wxPoint& pos = SYMBOL_CPNL_RESULTSCATEGORICALBASE_POSITION,
                                const wxSize& size = SYMBOL_CPNL_RESULTSCATEGORICALBASE_SIZE,
                                long style = SYMBOL_CPNL_RESULTSCATEGORICALBASE_STYLE);
    ~CPNL_ResultsCategoricalBASE() override;

    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_RESULTSCATEGORICALBASE_IDNAME,
                const wxPoint& pos = SYMBOL_CPNL_RESULTSCATEGORICALBASE_POSITION,
                const wxSize& size = SYMBOL_CPNL_RESULTSCATEGORICALBASE_SIZE,
                long style = SYMBOL_CPNL_RESULTSCATEGORICALBASE_STYLE);
    void Init();
    void CreateControls();

    virtual void OnRunSelected(wxCommandEvent& event);
    virtual void SaveRunResults(wxCommandEvent& event);
    virtual void OnDropSelectedRun(wxCommandEvent& event);
    virtual void OnDropAll(wxCommandEvent& event);

    // These are null until CreateControls. The destructor does not delete them, because wxWidgets
    // destroys child windows along with the panel.
    vlm::CRunList* m_RunList;
    wxCheckBox* m_SaveAdjCheck;
    wxButton* m_SaveRunButton;
    wxButton* m_DropRunButton;
    wxButton* m_DropAllButton;
    wxGrid* m_PatchGrid;
    wxGrid* m_ClassGrid;
    wxGrid* m_LandGrid;
};
