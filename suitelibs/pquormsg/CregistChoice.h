// What the individual-registration dialog offers and returns, free of widgets.
#pragma once

#include "quor/records.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace quormsg {

constexpr int kFirstListNo = 1;
constexpr int kLastListNo = 999;
constexpr int kModeAdd = 1;     // 追加登録
constexpr int kModeReplace = 2; // 入替登録

struct CregistEntry {
    uint16_t number;
    QString title;
    QString dateText; // "yyyy/mm/dd hh:nn:ss"
    uint16_t count;
};

// The directory's entries in use (at most 1000), without entries marked removed.
std::vector<CregistEntry> directoryEntries(const quor::ListDirectory& directory);

// Days since 1899-12-30 with the time as the fraction -> "yyyy/MM/dd hh:mm:ss";
// empty for a date out of range.
QString suiteDateText(double days);

struct CregistChoice {
    int listNo;
    int mode;
};
// The dialog opens on the caller's last choice, brought into range.
CregistChoice initialChoice(uint16_t listNo, uint8_t mode);

} // namespace quormsg
