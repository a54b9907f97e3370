// Records exchanged with the suite libraries. Little-endian, packed, sizes fixed
// by the suite's binary interface; texts are zero-terminated CP932 bytes.
#pragma once

#include <cstdint>

#include "quor/issuecode.h"

namespace quor {

constexpr int kDayBars = 1000;
constexpr int kWeekBars = 300;
constexpr int kMonthBars = 300;
constexpr int kSuiteTools = 20;
constexpr int kSuiteNameLength = 30;
constexpr int kDirectoryEntries = 1000;
constexpr int kRegistrationCodes = 5000;
constexpr int kDateTableSize = 1900;
constexpr int kWeekDatesStart = 1000;
constexpr int kMonthDatesStart = 1300;

#pragma pack(push, 1)

struct IndexRecord {
    int16_t DataNo;       // >= 1: the issue has data; key of the bar calls
    char UnitDigit;       // ASCII digit of the volume unit when UnitExponent is 255
    uint8_t Reserved1;
    uint8_t UnitExponent; // power of ten of the volume unit, 0..6; 255 = UnitDigit
    uint8_t PriceScale;   // 255 = none
    uint8_t Reserved2[2];
};

struct BarRecord {
    uint16_t Open;
    uint16_t High;
    uint16_t Low;
    uint16_t Close;
    uint16_t Volume;
    int32_t AdjustRatio; // 0 = none; else previous close * ratio / 100000 is comparable
};

struct UserSeriesRecord {
    BarRecord Bars[kDayBars];
    uint16_t Count;
};

// DayDates 0..999, WeekDates 1000..1299, MonthDates 1300..1599, unused 1600..1899;
// each block newest first, YYYYMMDD.
struct DateTableRecord {
    int32_t Dates[kDateTableSize];
};

// The four-digit codes' attributes, as the suite's tools have always read them.
struct AttributeRecord {
    int8_t Attributes[kFourDigitCodes];
};

// Every held code's attribute, those with letters included (issuecode.h).
struct WideAttributeRecord {
    int8_t Attributes[kCodeSpace];
};

struct PriceLimitTable {
    uint8_t BandCount1;
    uint8_t BandCount2; // 0 = set 2 absent
    int32_t BandBound1[30];
    int32_t BandBound2[30];
    int32_t BandWidth1[30];
    int32_t BandWidth2[30];
    uint16_t SpecialCount;
    uint16_t SpecialCode[10];
    uint16_t SpecialWidth[10];
};

struct ListFileInfo {
    uint16_t Status; // 0xFFFF = the list no longer exists
    char Title[32];
    double Date;     // days since 1899-12-30, time as the fraction
    uint16_t Count;
};

struct ListDirectory {
    uint16_t Numbers[kDirectoryEntries]; // 65535 marks an entry being removed
    char Titles[kDirectoryEntries][32];
    double Dates[kDirectoryEntries];
    uint16_t Counts[kDirectoryEntries];
    uint16_t Total;
};

struct RegistrationRequest {
    uint16_t ListNo;
    uint8_t Zero[32];
    uint16_t Codes[kRegistrationCodes];
    uint16_t Count;
};

// Entry i belongs to suite tool i (0 = the menu program, 5 = this tool); a text
// ends at its first zero byte or fills all 30 bytes.
struct SuiteNameTable {
    char Names[kSuiteTools][kSuiteNameLength];
};

// A window handle of the message layer; 0 = the tool is not running.
using QuorWindowHandle = uint64_t;
struct SuiteWindowTable {
    QuorWindowHandle Handles[kSuiteTools];
};

#pragma pack(pop)

static_assert(sizeof(IndexRecord) == 8);
static_assert(sizeof(BarRecord) == 14);
static_assert(sizeof(UserSeriesRecord) == 14002);
static_assert(sizeof(DateTableRecord) == 1900 * 4);
static_assert(sizeof(AttributeRecord) == 10000);
static_assert(sizeof(WideAttributeRecord) == 48001);
static_assert(sizeof(PriceLimitTable) == 524);
static_assert(sizeof(ListFileInfo) == 44);
static_assert(sizeof(ListDirectory) == 44002);
static_assert(sizeof(RegistrationRequest) == 10036);
static_assert(sizeof(SuiteNameTable) == 600);
static_assert(sizeof(SuiteWindowTable) == 20 * sizeof(QuorWindowHandle));

} // namespace quor
