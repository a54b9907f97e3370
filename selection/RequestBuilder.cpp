/*
 * Builds the frame's DisplayRequest from the dialog's choices in one pass. It reads the code range
 * and fills CodeMask (and, for the ordered sources, Codes) from the chosen source. It then applies
 * the index choice, the range and the has-data filter, and builds the caption. Any problem returns
 * early with a notice and ModalResult::None, before listCaption is written; otherwise the result
 * is Ok or Cancel, depending on what is left in the request.
 */
#include "selection/RequestBuilder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "quor/issuecode.h"
#include "selection/CodeEditRules.h"
#include "selection/CodeListFile.h"
#include "selection/SiblingPaths.h"

namespace selection {

namespace {

// Codes 0..1300 are index codes, governed by the index choice; 1301 and 9999 are the bounds used
// when a range edit holds no number.
constexpr int kLastIndexCode = 1300;
constexpr int kFirstIssueCode = 1301;
constexpr int kLastCode = 9999;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Result None with the edits as they came in, which is what keeps the dialog open.
OkStepResult noticeResult(const SelectionChoice& choice, OkNotice notice)
{
    OkStepResult r;
    r.result = ModalResult::None;
    r.notice = std::move(notice);
    r.firstText = choice.firstText;
    r.lastText = choice.lastText;
    return r;
}

// A list file that cannot be taken whole stops the OK step with a notice naming it.
std::optional<OkNotice> fileProblem(ListFileStatus status, const QByteArray& path)
{
    // Other statuses, Missing included, return nothing, and the step goes on with no codes from
    // that file.
    switch (status) {
    case ListFileStatus::Damaged:
        return OkNotice{u("銘柄リストのファイルが壊れています"), localPath(path)};
    case ListFileStatus::TooLarge:
        return OkNotice{u("銘柄リストの銘柄数が多すぎます"), localPath(path)};
    default:
        return std::nullopt;
    }
}

QString leadingSpacesRemoved(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

// A range notice keeps the edits as the step read them; the ordered sources
// keep UseCodeList 1, as after their own notices.
OkStepResult rangeNotice(const SelectionChoice& choice, const OkStepResult& read, OkNotice notice,
                         DisplayRequest& request)
{
    // Takes the edit texts as read so far, so a reversed-range notice shows 1301 or 9999 where an
    // edit held no number.
    OkStepResult r = noticeResult(choice, std::move(notice));
    r.firstText = read.firstText;
    r.lastText = read.lastText;
    if (choice.source == Source::Registration || choice.source == Source::Holdings)
        request.UseCodeList = 1;
    return r;
}

// Why a bound's text cannot be read as a code; nothing for a number or an empty edit.
std::optional<OkNotice> boundProblem(const CodeBound& bound, const QString& text)
{
    switch (bound.form) {
    case CodeBound::Form::NotCode:
        return OkNotice{u("「") + leadingSpacesRemoved(text) + u("」は銘柄コードではありません。"), {}};
    case CodeBound::Form::ReservedForm:
        return OkNotice{u("英字を２つ含むコード「") + leadingSpacesRemoved(text) + u("」には対応していません。"), {}};
    default:
        return std::nullopt;
    }
}

} // namespace

OkStepResult buildDisplayRequest(const SelectionChoice& choice, const OkStepInputs& inputs,
                                 DisplayRequest& request, QString& listCaption)
{
    const market::StartupTables& tables = inputs.tables;
    // Reset first, so every early return leaves the request empty apart from UseCodeList.
    request.reset();
    QString caption;

    // The code range: an edit that holds no number reads as 1301 or 9999; a code
    // with letters is stored as the number it is held as.
    OkStepResult r;
    r.firstText = choice.firstText;
    r.lastText = choice.lastText;
    // With 全部表示 chosen, codeSt stays unset, which skips both the reversed-range check and the
    // range filter below.
    if (!choice.allCodes) {
        const CodeBound first = readCodeBound(r.firstText);
        const CodeBound last = readCodeBound(r.lastText);
        // Letters that make no code would list a range the user did not mean.
        for (const auto& [bound, text] : {std::pair{first, r.firstText}, std::pair{last, r.lastText}})
            if (auto problem = boundProblem(bound, text))
                return rangeNotice(choice, r, *problem, request);
        // NotCode and ReservedForm have already returned, so any other form that is not Value
        // falls back to the default bound and rewrites its edit.
        if (first.form == CodeBound::Form::Value) {
            r.codeSt = first.value;
        } else {
            r.codeSt = kFirstIssueCode;
            r.firstText = QStringLiteral("1301");
        }
        if (last.form == CodeBound::Form::Value) {
            r.codeEn = last.value;
        } else {
            r.codeEn = kLastCode;
            r.lastText = QStringLiteral("9999");
        }
    }
    // A reversed range would list nothing and close the dialog without a word.
    if (r.codeSt && codeBoundOrder(*r.codeSt) > codeBoundOrder(*r.codeEn))
        return rangeNotice(choice, r, {u("コードの範囲が逆です（開始 > 終了）。"), {}}, request);

    switch (choice.source) {
    case Source::AllIssues:
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (tables.hasData[c])
                request.CodeMask[c] = 1;
        caption = u("全銘柄");
        break;
    case Source::Markets:
        // A notice when no market box is true; 東証全 alone counts as a choice.
        if (std::find(choice.markets.begin(), choice.markets.end(), true) == choice.markets.end())
            return noticeResult(choice, {u("市場が選ばれていません。"), {}});
        caption = marketCaption(choice.markets);
        for (int c = 0; c < quor::kCodeSpace; ++c)
            request.CodeMask[c] = tables.hasData[c] && choiceAdmits(choice.markets, c, tables) ? 1 : 0;
        break;
    case Source::Recommended: {
        const int t = choice.recommendedTarget;
        const int k = choice.recommendedKind;
        const int n = choice.recommendedCondition;
        const auto& codes = inputs.recommended.codes(t, k, n);
        // The count is clamped to the array size; codes outside the held set, such as the empty
        // slot 10000, are skipped.
        const int count = std::min<int>(inputs.recommended.count(t, k, n), kRecommendedCodes);
        for (int i = 0; i < count; ++i) {
            const uint16_t code = codes[i];
            if (quor::isHeldCode(code) && tables.hasData[code])
                request.CodeMask[code] = 1;
        }
        caption = u("推薦銘柄");
        break;
    }
    case Source::IssueSelection: {
        const auto number = integerValue(choice.listNumberText);
        if (!number)
            return noticeResult(choice, {u("銘柄選択情報が一件もありません"), {}});
        // A number outside 0..999 reads no file and leaves the mask empty, yet the caption is
        // still set.
        if (*number >= 0 && *number <= 999) {
            const QByteArray path = selectionResultPath(inputs.dataRoot, ZeroPadNumber(*number, 3));
            std::array<uint8_t, quor::kCodeSpace> listed{};
            const ListFileStatus status = readSelectionResultFile(localPath(path), listed);
            if (auto problem = fileProblem(status, path))
                return noticeResult(choice, *problem);
            for (int c = 0; c < quor::kCodeSpace; ++c)
                if (listed[c])
                    request.CodeMask[c] = 1;
        }
        caption = u("選択銘柄");
        break;
    }
    case Source::Registration:
    case Source::Holdings: {
        const bool registration = choice.source == Source::Registration;
        // Set before the no-list notice, so that notice leaves UseCodeList at 1 too.
        request.UseCodeList = 1;
        const auto number = integerValue(choice.listNumberText);
        if (!number)
            return noticeResult(choice, {registration ? u("個別銘柄情報が一件もありません")
                                                      : u("持株管理銘柄情報が一件もありません"),
                                         {}});
        QString label;
        if (*number >= 1 && *number <= 999) {
            label = leadingSpacesRemoved(choice.listNumberText);
            const QByteArray number3 = ZeroPadNumber(*number, 3);
            const QByteArray path = registration ? registrationListPath(inputs.dataRoot, number3)
                                                 : holdingsListPath(inputs.dataRoot, number3);
            std::vector<uint16_t> codes;
            const ListFileStatus status = readRegisteredListFile(localPath(path), codes, kMaxListCodes);
            if (auto problem = fileProblem(status, path))
                return noticeResult(choice, *problem);
            std::size_t slot = 0;
            // Every code from the file is flagged in the mask. Codes keeps file order and, for
            // registration lists, takes only codes whose IndexRecord has DataNo 1 or more. Without
            // getIndexData the record stays zeroed, so no registration code enters Codes.
            for (uint16_t code : codes) {
                request.CodeMask[code] = 1;
                if (registration) {
                    quor::IndexRecord record{};
                    if (inputs.getIndexData)
                        inputs.getIndexData(code, &record);
                    if (record.DataNo >= 1)
                        request.Codes[slot++] = code;
                } else {
                    request.Codes[slot++] = code;
                }
            }
        }
        caption = (registration ? u("個別銘柄[") : u("持株銘柄[")) + label + QLatin1Char(']');
        break;
    }
    case Source::None:
        break;
    }

    // Index codes follow the index choice whatever the source.
    const uint8_t indexListed = choice.indexItem == 1 ? 0 : 1;
    // Overrides what the source set for codes 0..1300 that have data: 0 for なし (item 1), 1
    // otherwise, so 全銘柄 with なし drops every index code. Registration then clears the index codes
    // whatever the choice.
    for (int c = 0; c <= kLastIndexCode; ++c)
        if (tables.hasData[c])
            request.CodeMask[c] = indexListed;
    if (choice.source == Source::Registration)
        for (int c = 0; c <= kLastIndexCode; ++c)
            request.CodeMask[c] = 0;

    // Codes in the range are those whose four characters lie between the bounds':
    // 1300 to 1310 takes in 130A (held as 14371).
    if (r.codeSt) {
        const int64_t lowest = codeBoundOrder(*r.codeSt);
        const int64_t highest = codeBoundOrder(*r.codeEn);
        for (int c = 0; c < quor::kCodeSpace; ++c) {
            const int64_t order = codeBoundOrder(c);
            // Codes outside the held set are cleared too, even when they lie inside the bounds.
            if (!quor::isHeldCode(c) || order < lowest || order > highest)
                request.CodeMask[c] = 0;
        }
    }

    static const char* const periods[] = {" / 日", " / 週", " / 月"};
    // A barItem outside 0..2 adds no period, leaving just 足.
    if (choice.barItem >= 0 && choice.barItem <= 2)
        caption += u(periods[choice.barItem]);
    caption += u("足");
    caption += QLatin1Char(' ') + r.firstText + u("～") + r.lastText;
    caption += captionDate(tables.dates);
    // Written only here, after every notice return, so a notice never changes the caption.
    listCaption = caption;

    // This last pass clears any flagged code without data, whatever step flagged it.
    for (int c = 0; c < quor::kCodeSpace; ++c)
        if (!tables.hasData[c])
            request.CodeMask[c] = 0;

    // Registration decides by Codes alone and leaves CodeCount unset: Cancel when slot 0 holds
    // kEmptyCode.
    if (choice.source == Source::Registration) {
        r.result = request.Codes[0] == quor::kEmptyCode ? ModalResult::Cancel : ModalResult::Ok;
        return r;
    }
    int count = 0;
    bool issueListed = false;
    // CodeCount counts every flag, index codes included, but only a code of 1 or more makes the
    // result Ok; a mask holding code 0 alone counts 1 and gives Cancel.
    for (int c = 0; c < quor::kCodeSpace; ++c)
        if (request.CodeMask[c]) {
            ++count;
            if (c >= 1)
                issueListed = true;
        }
    request.CodeCount = count;
    r.result = issueListed ? ModalResult::Ok : ModalResult::Cancel;
    return r;
}

QString captionDate(const market::DateTable& dates)
{
    // Slices the decimal date as yyyymmdd, so it expects eight digits; 20231205 becomes
    // [2023年12月05日].
    const QString d = QString::number(dates.dayDate(0));
    return QLatin1Char('[') + d.mid(0, 4) + u("年") + d.mid(4, 2) + u("月") + d.mid(6, 2) + u("日") + QLatin1Char(']');
}

bool keepCodesWithData(DisplayRequest& request, const GetIndexDataFn& getIndexData)
{
    // A slot that holds no code (kEmptyCode) counts as empty; codes with letters
    // are held above it.
    for (uint16_t& code : request.Codes) {
        // Codes outside the held set, the empty slot among them, are left as they are.
        if (!quor::isHeldCode(code))
            continue;
        quor::IndexRecord record{};
        // Without getIndexData the zeroed record has DataNo 0, so every held code becomes
        // kEmptyCode.
        if (getIndexData)
            getIndexData(code, &record);
        if (record.DataNo <= 0)
            code = quor::kEmptyCode;
    }
    for (std::size_t slot = 0; slot + 1 < kMaxListCodes; ++slot)
        if (quor::isHeldCode(request.Codes[slot]))
            return true;
    return false;
}

} // namespace selection
