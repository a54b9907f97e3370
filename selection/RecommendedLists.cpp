/*
 * Maps the K37 target, kind and condition numbers to names and file codes, and keeps one code list
 * per valid triple in a flat slot table. Both read paths go through the path overload of readList,
 * which passes an opened regular file to the device overload; that overload empties the slot,
 * checks the header date when one is required, and fills the codes. K37DataUpdate runs it over
 * every valid triple with the latest date, and ReloadRecommendedList runs it over one triple
 * without a date.
 */
#include "selection/RecommendedLists.h"

#include <QFile>
#include <memory>

#include "market/RegularFile.h"
#include "selection/SiblingPaths.h"

namespace selection {

int recommendedConditionCount(int kind)
{
    if (kind >= 1 && kind <= 4)
        return 2;
    if (kind >= 5 && kind <= 7)
        return 7;
    return 0;
}

// A kind outside 1..7 has 0 conditions, so any condition fails; kinds 1..4 accept only conditions
// 1 and 2.
bool isRecommendedList(int target, int kind, int condition)
{
    return target >= 1 && target <= kRecommendedTargets && condition >= 1
           && condition <= recommendedConditionCount(kind);
}

QByteArray recommendedKindCode(int kind)
{
    static const char* const codes[] = {"SUID", "SUIW", "SHIN", "STOP", "B30D", "B30W", "B30M"};
    if (kind < 1 || kind > kRecommendedKinds)
        return {};
    return codes[kind - 1];
}

QString recommendedTargetName(int target)
{
    static const char* const names[] = {"東証１部銘柄", "東証２部銘柄", "大証銘柄", "東証信用銘柄",
                                        "持株銘柄",     "名証銘柄",     "ＪＱ銘柄", "外国銘柄",
                                        "東証マザ",     "ＨＣ銘柄"};
    if (target < 1 || target > kRecommendedTargets)
        return {};
    return QString::fromUtf8(names[target - 1]);
}

QString recommendedKindName(int kind)
{
    static const char* const names[] = {"推薦銘柄(日)", "推薦銘柄(週)", "新高安値",    "ｽﾄｯﾌﾟ高安",
                                        "上位50位(日)", "上位50位(週)", "上位50位(月)"};
    if (kind < 1 || kind > kRecommendedKinds)
        return {};
    return QString::fromUtf8(names[kind - 1]);
}

// The bound check comes first, so the indexes below stay inside both arrays. Kinds 1..4 each take
// a buy/sell or high/low pair, and kinds 5..7 share the seven ranking names.
QString recommendedConditionName(int kind, int condition)
{
    static const char* const pairs[4][2] = {{"買い銘柄", "売り銘柄"},
                                            {"買い銘柄", "売り銘柄"},
                                            {"新 高 値", "新 安 値"},
                                            {"ｽﾄｯﾌﾟ高値", "ｽﾄｯﾌﾟ安値"}};
    static const char* const ranks[7] = {"値上がり幅", "値上がり率", "値下がり幅", "値下がり率",
                                         "出来高",     "出来高上幅", "出来高上率"};
    if (condition < 1 || condition > recommendedConditionCount(kind))
        return {};
    if (kind <= 4)
        return QString::fromUtf8(pairs[kind - 1][condition - 1]);
    return QString::fromUtf8(ranks[condition - 1]);
}

// Flat index over 10×7×7 = 490 slots; target 2, kind 3, condition 1 gives ((1·7)+2)·7+0 = 63. The
// slots for conditions 3..7 of kinds 1..4 are never used.
int RecommendedLists::slot(int target, int kind, int condition)
{
    if (!isRecommendedList(target, kind, condition))
        return -1;
    return ((target - 1) * kRecommendedKinds + (kind - 1)) * kRecommendedConditions + (condition - 1);
}

// Every caller has already checked `s` through slot(); the array allocated here stays with the
// slot afterwards.
RecommendedLists::CodeList& RecommendedLists::listOf(int s)
{
    if (!codes_[s])
        codes_[s] = std::make_unique<CodeList>();
    return *codes_[s];
}

// A slot whose codes were never allocated stays unallocated; its count of 0 is enough.
void RecommendedLists::empty(int s)
{
    counts_[s] = 0;
    if (codes_[s])
        codes_[s]->fill(0);
}

uint16_t RecommendedLists::count(int target, int kind, int condition) const
{
    const int s = slot(target, kind, condition);
    return s < 0 ? 0 : counts_[s];
}

const std::array<uint16_t, kRecommendedCodes>& RecommendedLists::codes(int target, int kind,
                                                                       int condition) const
{
    // A shared all-zero array for invalid triples and for lists never read, so callers always get
    // a reference.
    static const std::array<uint16_t, kRecommendedCodes> none{};
    const int s = slot(target, kind, condition);
    return s < 0 || !codes_[s] ? none : *codes_[s];
}

ListFileStatus RecommendedLists::readList(const QByteArray& path, int target, int kind,
                                          int condition, std::optional<int32_t> requiredDate)
{
    const int s = slot(target, kind, condition);
    if (s < 0)
        return ListFileStatus::Missing;
    QFile file;
    const market::RegularFileOpen opened = market::openRegularFile(file, localPath(path));
    // Missing returns before the slot is touched, so the list keeps its earlier count and codes.
    if (opened == market::RegularFileOpen::Missing)
        return ListFileStatus::Missing;
    if (opened == market::RegularFileOpen::NotRegular) { // a FIFO would block: an empty list
        empty(s);
        return ListFileStatus::Damaged;
    }
    return readList(file, target, kind, condition, requiredDate);
}

ListFileStatus RecommendedLists::readList(QIODevice& file, int target, int kind, int condition,
                                          std::optional<int32_t> requiredDate)
{
    const int s = slot(target, kind, condition);
    if (s < 0)
        return ListFileStatus::Missing;
    // Emptied before any read, so every Damaged or Stale return below leaves count 0.
    empty(s);
    char header[kListHeaderSize];
    if (file.read(header, kListHeaderSize) != kListHeaderSize)
        return ListFileStatus::Damaged;
    if (requiredDate) {
        const auto date = parseHeaderDate(header);
        if (!date)
            return ListFileStatus::Damaged;
        if (*date != *requiredDate)
            return ListFileStatus::Stale;
    }
    // Collected apart, so that a damaged file leaves the list empty, not half read.
    CodeList& list = listOf(s);
    int n = 0;
    char record[kRecordSize];
    // Stops at 5000 codes, at a zero-byte read, or at kEndMarker, so codes past 5000 are never
    // read. A short record or an unparsable code zeroes what was copied and returns Damaged.
    while (n < kRecommendedCodes) {
        const qint64 got = file.read(record, kRecordSize);
        if (got == 0)
            break;
        if (got != kRecordSize) {
            list.fill(0);
            return ListFileStatus::Damaged;
        }
        const auto code = parseCodeRecord(record);
        if (!code) {
            list.fill(0);
            return ListFileStatus::Damaged;
        }
        if (*code == kEndMarker)
            break;
        list[n++] = *code;
    }
    // The count is set only here, after the whole file has been taken.
    counts_[s] = static_cast<uint16_t>(n);
    return ListFileStatus::Read;
}

void RecommendedLists::K37DataUpdate(const QByteArray& dataRoot, int32_t latestDate)
{
    // Visits 10 × (4·2 + 3·7) = 290 lists. The count reset matters for missing files, which the
    // path overload returns on without emptying.
    for (int t = 1; t <= kRecommendedTargets; ++t)
        for (int k = 1; k <= kRecommendedKinds; ++k)
            for (int n = 1; n <= recommendedConditionCount(k); ++n) {
                const int s = slot(t, k, n);
                counts_[s] = 0;
                readList(recommendedListPath(dataRoot, t, k, n), t, k, n, latestDate);
            }
}

ListFileStatus RecommendedLists::ReloadRecommendedList(const QByteArray& path, int target,
                                                       int kind, int condition)
{
    return readList(path, target, kind, condition, std::nullopt);
}

RecommendedLists& recommendedLists()
{
    // Made on the first call; the unique_ptr keeps the table on the heap until exit.
    static const std::unique_ptr<RecommendedLists> table = std::make_unique<RecommendedLists>();
    return *table;
}

} // namespace selection
