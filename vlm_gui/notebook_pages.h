#pragma once
// Pages of the model-bound notebooks.
//
// The notebooks (notebooks.h) build a page only when its class is complete
// here. The owner of a page adds ONE line below, `#include "<page header>"`,
// once the page's sources are listed in the GUI build; a page class that is
// only forward-declared is skipped (the notebook then simply has no such tab).
//
// What a notebook expects of a page class P:
//   P()                                               no window yet
//   void P::AttachModel(std::shared_ptr<vlm::IModel_CAT>)    (vlm::IUpdateableWND)
//   bool P::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
//                  const wxSize& size, long style)   (its generated form)
//   P is a wxWindow and a vlm::IUpdateableWND.

namespace vlm
{
class CPNL_InputsCategorical;
class CPNL_AnalysisParametersCategorical;

class CPNL_PatchAreaEdge;
class CPNL_PatchShape;
class CPNL_PatchCoreArea;
class CPNL_PatchContrast;
class CPNL_PatchAggregation;

class CPNL_ClassAreaEdge;
class CPNL_ClassShape;
class CPNL_ClassCoreArea;
class CPNL_ClassContrast;
class CPNL_ClassAggregation;

class CPNL_LandscapeAreaEdge;
class CPNL_LandscapeShape;
class CPNL_LandscapeCoreArea;
class CPNL_LandscapeContrast;
class CPNL_LandscapeAggregation;
class CPNL_LandscapeDiversity;
} // namespace vlm

// ---- page headers (one line per page owner, keep it compiling) ----
#include "pnl_landscapeareaedge.h"
#include "pnl_landscapeshape.h"
#include "pnl_landscapecorearea.h"
#include "pnl_landscapecontrast.h"
#include "pnl_landscapeaggregation.h"
#include "pnl_landscapediversity.h"
#include "pnl_patchareaedge.h"
#include "pnl_patchshape.h"
#include "pnl_patchcorearea.h"
#include "pnl_patchcontrast.h"
#include "pnl_patchaggregation.h"
#include "pnl_classareaedge.h"
#include "pnl_classshape.h"
#include "pnl_classcorearea.h"
#include "pnl_classcontrast.h"
#include "pnl_classaggregation.h"
#include "pnl_inputlayers.h"
#include "pnl_analysisparams.h"
