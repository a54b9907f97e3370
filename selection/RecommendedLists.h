// The recommended-issue lists of the sibling tool K37: one list per target
// market group (1..10), display kind (1..7) and condition (1..7). Read whole
// when the recommended source is set up; single lists are reread on a notice.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "selection/CodeListFile.h"

namespace selection {

constexpr int kRecommendedTargets = 10;
constexpr int kRecommendedKinds = 7;
constexpr int kRecommendedConditions = 7;
constexpr int kRecommendedCodes = 5000;

// 2 for kinds 1..4, 7 for kinds 5..7, 0 for anything else.
int recommendedConditionCount(int kind);
bool isRecommendedList(int target, int kind, int condition);
QByteArray recommendedKindCode(int kind);    // "SUID" .. "B30M"; empty outside 1..7
QString recommendedTargetName(int target);   // "東証１部銘柄" .. "ＨＣ銘柄"
QString recommendedKindName(int kind);       // "推薦銘柄(日)" .. "上位50位(月)"
QString recommendedConditionName(int kind, int condition);

class RecommendedLists {
public:
    // Count and codes of one list; 0 and no code for a list outside the table.
    uint16_t count(int target, int kind, int condition) const;
    const std::array<uint16_t, kRecommendedCodes>& codes(int target, int kind, int condition) const;

    // Every list of every target from its file; a list whose header date is not
    // latestDate, or whose file is missing or damaged, stays empty.
    void K37DataUpdate(const QByteArray& dataRoot, int32_t latestDate);

    // Rereads one list without looking at its header date. Missing: the list is
    // left as it was. Damaged: the list is left empty.
    ListFileStatus ReloadRecommendedList(const QByteArray& path, int target, int kind,
                                         int condition);

    // Reads one list; a file over 5000 codes keeps its first 5000.
    ListFileStatus readList(const QByteArray& path, int target, int kind, int condition,
                            std::optional<int32_t> requiredDate);
    // The same over an open device: the list is emptied first, whatever follows.
    ListFileStatus readList(QIODevice& file, int target, int kind, int condition,
                            std::optional<int32_t> requiredDate);

private:
    using CodeList = std::array<uint16_t, kRecommendedCodes>;
    static int slot(int target, int kind, int condition);
    // The slot's codes, made (all zero) on first use.
    CodeList& listOf(int s);
    // Count 0, codes all zero.
    void empty(int s);
    static constexpr int kSlots = kRecommendedTargets * kRecommendedKinds * kRecommendedConditions;
    std::array<uint16_t, kSlots> counts_{};
    // Made when a list is first read: the whole table (4.9 MB) zeroed up front
    // would cost every start its page faults, and most slots stay unused.
    std::array<std::unique_ptr<CodeList>, kSlots> codes_;
};

// The one table of the run (it outlives every dialog).
RecommendedLists& recommendedLists();

} // namespace selection
