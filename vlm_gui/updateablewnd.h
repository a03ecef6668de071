#pragma once
// Model-bound windows.
//
// Every window that shows or edits the categorical model (the view, the
// notebooks below it and the panels that form their pages) implements
// vlm::IUpdateableWND as a second base beside its toolkit window class.
// Three operations run down the tree of these windows: attach the model,
// show the model in the controls, write the controls into the model.

#include <memory>

namespace vlm
{
class IModel_CAT;

// Second argument of IUpdateableWND::UpdateFromModel: what changed.
enum UpdateHint : int
{
    UPDATE_HINT_ALL = 0,              // show everything from the model
    UPDATE_HINT_SEARCH_RADIUS = 1,    // numeric 30003 (pclSEARCH_RADIUS)
    UPDATE_HINT_BGND_PART_EDGE = 2,   // numeric 30000 (clBGND_PART_EDGE_VAL)
    UPDATE_HINT_THRESHOLD_DIST = 3,   // numeric 30006 (clTHRESHOLD_DISTANCE)
};

class IUpdateableWND
{
public:
    // Show the model's values in the controls. root is the window a later
    // refresh request goes to (may be null); a window passing the call on
    // passes root unchanged; a panel that may later ask for a refresh keeps
    // it and then calls root->UpdateFromModel(nullptr, hint).
    virtual void UpdateFromModel(IUpdateableWND* root, int hint) = 0;
    // Write the controls into the model (nothing for windows that apply
    // every change at once).
    virtual void CommitToModel() = 0;
    // Keep the model for later use (replacing and releasing the one held
    // before); shows nothing until the next UpdateFromModel.
    virtual void AttachModel(std::shared_ptr<IModel_CAT> model) = 0;
    virtual ~IUpdateableWND() = default;
};

} // namespace vlm
