// The run command's view of the selection dialog: shown modally, it returns
// OK (1) or Cancel (2) and, on OK, leaves the frame's DisplayRequest and
// ListCaption filled; while it is open the frame passes it the sibling tools'
// list-changed notices. The program uses TStartdlg; tests put a script here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TForm1;

namespace app {

class SelectionDialog {
public:
    static constexpr int ModalOk = 1;
    static constexpr int ModalCancel = 2;

    virtual ~SelectionDialog() = default;
    virtual int exec() = 0;
    virtual void RefreshSiblingList(uint64_t wParam, int64_t lParam) = 0;
};

using SelectionDialogFactory = std::function<std::unique_ptr<SelectionDialog>(TForm1& frame)>;

// The selection dialog TStartdlg over the frame's state.
std::unique_ptr<SelectionDialog> makeStartDialog(TForm1& frame);

} // namespace app
