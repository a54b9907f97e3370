// The run command's use of the selection dialog: create it, show it modally,
// free it. While it is shown the frame passes sibling-tool notices to it.
#pragma once

#include <functional>

#include "selection/SelectionContext.h"

class QWidget;
class TStartdlg;

namespace selection {

// Returns the modal result: 1 OK (the request holds a list), 2 Cancel.
// `openDialog` is called with the dialog once it is created and with null once
// it is gone, so that WM_SUITELIST can reach TStartdlg::RefreshSiblingList
// while, and only while, the dialog is open.
int runSelectionDialog(SelectionContext context, QWidget* parent,
                       const std::function<void(TStartdlg*)>& openDialog = {});

} // namespace selection
