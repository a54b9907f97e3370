/*
 * Runs the selection dialog once inside its own scope, so that its destructor stores the choices
 * before the result is returned, and reports any result other than OK as Cancel.
 */
#include "selection/RunSelectionDialog.h"

#include <memory>

#include "selection/TStartdlg.h"

namespace selection {

int runSelectionDialog(SelectionContext context, QWidget* parent,
                       const std::function<void(TStartdlg*)>& openDialog)
{
    int result = TStartdlg::ModalCancel;
    {
        auto dialog = std::make_unique<TStartdlg>(std::move(context), parent);
        if (openDialog)
            openDialog(dialog.get());
        result = dialog->exec();
        // Cleared while the dialog still exists, so no sibling notice is routed to it afterwards.
        if (openDialog)
            openDialog(nullptr);
    } // FormDestroy stores the choices here, after OK and Cancel alike
    return result == TStartdlg::ModalOk ? TStartdlg::ModalOk : TStartdlg::ModalCancel;
}

} // namespace selection
