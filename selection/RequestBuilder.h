// The OK step of the selection dialog: turns the dialog's choices into the
// frame's DisplayRequest and the caption of the next list window.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "market/StartupTables.h"
#include "quor/records.h"
#include "selection/DisplayRequest.h"
#include "selection/MarketChoice.h"
#include "selection/RecommendedLists.h"

namespace selection {

// Source numbers: the Tag of the source buttons and the settings value MarKetNo.
enum class Source : int {
    None = 0,
    AllIssues = 1,
    Markets = 2,
    Recommended = 3,
    IssueSelection = 4,
    Registration = 5,
    Holdings = 6,
};

// What the dialog's controls say when OK is pressed.
struct SelectionChoice {
    Source source = Source::AllIssues;
    MarketChoice markets{};          // checked market boxes (grayed counts as unchecked)
    int recommendedTarget = 1;       // current rows of StringGrid3, 4 and 5
    int recommendedKind = 1;
    int recommendedCondition = 1;
    QString listNumberText;          // StringGrid2 column 0 on its current row
    int indexItem = 0;               // RadioGroup1: 0 あり, 1 なし
    int barItem = 0;                 // RadioGroup2: 0 day, 1 week, 2 month
    bool allCodes = true;            // RadioButton18 (全部表示する) checked
    QString firstText = QStringLiteral("1301"); // Edit3
    QString lastText = QStringLiteral("9999");  // Edit4
};

using GetIndexDataFn = std::function<int32_t(uint16_t code, quor::IndexRecord* record)>;

struct OkStepInputs {
    const market::StartupTables& tables;
    QByteArray dataRoot;                   // CP932
    const RecommendedLists& recommended;
    GetIndexDataFn getIndexData;           // for individual-registration lists
};

enum class ModalResult : int { None = 0, Ok = 1, Cancel = 2 };

// A "確認" box the dialog shows before it stays open.
struct OkNotice {
    QString line1;
    QString line2;
};

struct OkStepResult {
    ModalResult result = ModalResult::Cancel;
    std::optional<OkNotice> notice;        // set exactly when result is None
    QString firstText;                     // the edits after the step (a text that is
    QString lastText;                      // no number is replaced in range mode)
    std::optional<int32_t> codeSt;         // new CodeSt / CodeEn (range mode): the number,
    std::optional<int32_t> codeEn;         // or a code with letters as the number it is held as
};

// Most codes an individual-registration or holdings file may hold: as many as
// there are four-digit codes, as ever (the suite's lists hold far fewer, codes
// with letters included).
constexpr std::size_t kMaxListCodes = quor::kFourDigitCodes;

// Rebuilds `request` from scratch. A notice leaves the request reset (with
// UseCodeList 1 for the ordered sources) and `listCaption` untouched.
OkStepResult buildDisplayRequest(const SelectionChoice& choice, const OkStepInputs& inputs,
                                 DisplayRequest& request, QString& listCaption);

// The end of a list caption: the data date, the newest day of `dates`
// ("[2024年06月14日]").
QString captionDate(const market::DateTable& dates);

// The frame's check of an ordered request after the dialog closed with OK: a
// slot whose code has no data becomes empty in place. True when a slot from 0
// to 9998 (all a list file fills but its last) still holds a code.
bool keepCodesWithData(DisplayRequest& request, const GetIndexDataFn& getIndexData);

} // namespace selection
