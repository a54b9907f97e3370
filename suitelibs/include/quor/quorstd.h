// PQUORSTD: the market-data store. Every call returns 0 on success or a
// nonzero error code (see quorerrors.h); none crashes on bad input.
#pragma once
#include "quor/export.h"
#include "quor/records.h"

namespace quor {
struct StoreHold; // opaque: a hold on one opened store
}

QUOR_API int32_t OpenIndexFile(void);
QUOR_API int32_t OpenMeigaraFile(void);
QUOR_API int32_t OpenShinIndexFile(void);
QUOR_API int32_t OpenShinDataFile(void);
QUOR_API int32_t OpenDayDataFile(void);
QUOR_API int32_t OpenWeekDataFile(void);
QUOR_API int32_t OpenMonthDataFile(void);
QUOR_API int32_t OpenKenriFile(void);
QUOR_API int32_t CloseIndexFile(void);
QUOR_API int32_t CloseMeigaraFile(void);
QUOR_API int32_t CloseShinIndexFile(void);
QUOR_API int32_t CloseShinDataFile(void);
QUOR_API int32_t CloseDayDataFile(void);
QUOR_API int32_t CloseWeekDataFile(void);
QUOR_API int32_t CloseMonthDataFile(void);
QUOR_API int32_t CloseKenriFile(void);

QUOR_API int32_t GetIndexData(uint16_t code, quor::IndexRecord* record);
// Newest bar first; bar i falls on DayDates[i] (WeekDates, MonthDates).
QUOR_API int32_t GetDayKabuDataEx(int16_t dataNo, quor::BarRecord* bars /*1000*/, uint16_t* count);
QUOR_API int32_t GetWeekKabuDataEx(int16_t dataNo, quor::BarRecord* bars /*300*/, uint16_t* count);
QUOR_API int32_t GetMonthKabuDataEx(int16_t dataNo, quor::BarRecord* bars /*300*/, uint16_t* count);
// code 1281..1300, barPeriod 1 day, 2 week, 3 month.
QUOR_API int32_t GetUserInputDataEx(uint16_t code, int32_t barPeriod, quor::UserSeriesRecord* record);
QUOR_API int32_t GetMeigaraName(uint16_t code, char* name /*20 bytes*/);
QUOR_API int32_t GetKabuDateEx(quor::DateTableRecord* dates);
QUOR_API int32_t GetZokuseiDataEx(quor::AttributeRecord* attributes);
// Every held code's attribute, codes with letters included (quor/issuecode.h).
QUOR_API int32_t GetZokuseiDataWide(quor::WideAttributeRecord* attributes);
QUOR_API int32_t GetRegulateCodeEx(quor::PriceLimitTable* table);
QUOR_API int32_t GetQuorFileInfo(const char* path, quor::ListFileInfo* info);
QUOR_API int32_t GetPcselFileInfo(quor::ListDirectory* directory);
QUOR_API int32_t GetMeikanFileInfo(quor::ListDirectory* directory);
QUOR_API int32_t GetCregistFileInfo(quor::ListDirectory* directory);
// Adds the request's codes to individual-registration list request->ListNo.
QUOR_API int32_t CregistAddition2(const quor::RegistrationRequest* request, uint8_t mode);

// A new store renamed over the one opened (an import, the daily update) is
// read only after RenewMarketStore, which opens it (*renewed = 1) when another
// file stands at the opened one's name; the queries then read it. A file that
// does not open leaves the store opened as it is (its code is returned).
QUOR_API int32_t RenewMarketStore(uint8_t* renewed);
// A hold keeps one store for a reader that must not switch (a list): `from`
// null holds the store opened now, else the store `from` holds. Each hold has
// a connection of its own, so that a thread using it reads its store to the
// end even after a new store took the name. Released by ReleaseMarketStore.
QUOR_API int32_t HoldMarketStore(const quor::StoreHold* from, quor::StoreHold** hold);
QUOR_API int32_t ReleaseMarketStore(quor::StoreHold* hold);
// The calling thread's queries read the held store until the thread uses
// another hold or null (the store opened). One thread at a time per hold; the
// hold must not be released while a thread uses it.
QUOR_API int32_t UseMarketStore(const quor::StoreHold* hold);

namespace quor {
using StatusProc = int32_t (*)();
using GetIndexDataProc = int32_t (*)(uint16_t, IndexRecord*);
using GetBarsProc = int32_t (*)(int16_t, BarRecord*, uint16_t*);
using GetUserInputDataExProc = int32_t (*)(uint16_t, int32_t, UserSeriesRecord*);
using GetMeigaraNameProc = int32_t (*)(uint16_t, char*);
using GetKabuDateExProc = int32_t (*)(DateTableRecord*);
using GetZokuseiDataExProc = int32_t (*)(AttributeRecord*);
using GetZokuseiDataWideProc = int32_t (*)(WideAttributeRecord*);
using GetRegulateCodeExProc = int32_t (*)(PriceLimitTable*);
using GetQuorFileInfoProc = int32_t (*)(const char*, ListFileInfo*);
using GetDirectoryProc = int32_t (*)(ListDirectory*);
using CregistAddition2Proc = int32_t (*)(const RegistrationRequest*, uint8_t);
using RenewMarketStoreProc = int32_t (*)(uint8_t*);
using HoldMarketStoreProc = int32_t (*)(const StoreHold*, StoreHold**);
using ReleaseMarketStoreProc = int32_t (*)(StoreHold*);
using UseMarketStoreProc = int32_t (*)(const StoreHold*);
} // namespace quor
