// A selection dialog that picks the first `codeCount` codes with data under a
// caption and answers OK at once, for tests that need one list window.
#pragma once

#include <QByteArray>

#include "app/TForm1.h"
#include "suite/Cp932.h"

namespace frametest {

class OneListDialog : public app::SelectionDialog {
public:
    OneListDialog(TForm1& frame, int32_t codeCount, const char* captionUtf8)
        : frame_(frame), codeCount_(codeCount), caption_(captionUtf8)
    {
    }
    int exec() override
    {
        frame_.displayRequest().reset();
        frame_.displayRequest().CodeCount = codeCount_;
        frame_.frameState().ListCaption = suite::cp932(caption_);
        return ModalOk;
    }
    void RefreshSiblingList(uint64_t, int64_t) override {}

private:
    TForm1& frame_;
    int32_t codeCount_;
    const char* caption_;
};

} // namespace frametest
