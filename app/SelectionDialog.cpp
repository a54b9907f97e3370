/*
 * Adapts the selection dialog TStartdlg to the SelectionDialog interface. exec gathers the frame's
 * settings, tables, state, display request, caption, recommended lists, sibling directories and
 * bound market services into one context and runs the dialog over it. The callback hands back the
 * dialog pointer so that sibling list notices can reach it while it is open.
 */
#include "app/SelectionDialog.h"

#include "app/TForm1.h"
#include "selection/ListDirectoryOps.h"
#include "selection/RunSelectionDialog.h"
#include "selection/TStartdlg.h"

namespace app {

namespace {

class StartDialogSession : public SelectionDialog {
public:
    explicit StartDialogSession(TForm1& frame) : frame_(frame) {}

    int exec() override
    {
        selection::SelectionContext context{frame_.settings(),
                                            frame_.startupTables(),
                                            frame_.suiteState(),
                                            frame_.displayRequest(),
                                            frame_.frameState().ListCaption,
                                            frame_.recommendedLists(),
                                            selection::siblingDirectories(),
                                            selection::boundSelectionServices(frame_.procedures().market)};
        // The modal result, OK 1 or Cancel 2, is returned unchanged; the callback keeps the dialog
        // pointer as soon as the dialog exists.
        return selection::runSelectionDialog(context, &frame_, [this](TStartdlg* dialog) { dialog_ = dialog; });
    }

    void RefreshSiblingList(uint64_t wParam, int64_t lParam) override
    {
        // A notice that arrives before the dialog exists is dropped.
        if (dialog_)
            dialog_->RefreshSiblingList(wParam, lParam);
    }

private:
    TForm1& frame_;
    TStartdlg* dialog_ = nullptr;
};

} // namespace

std::unique_ptr<SelectionDialog> makeStartDialog(TForm1& frame)
{
    return std::make_unique<StartDialogSession>(frame);
}

} // namespace app
