// A PQUORSTD whose every procedure returns STUB_RESULT and leaves zeroed
// records; with STUB_OMIT_OPEN_INDEX_FILE it lacks OpenIndexFile.
#include "quor/quorstd.h"

#include <cstring>

namespace {
// Clears the whole record the caller passed (a null pointer is skipped) and returns STUB_RESULT,
// so every getter built on it gives the same status and an all-zero record whatever it is asked.
template <class T>
int32_t zeroed(T* record)
{
    if (record)
        std::memset(static_cast<void*>(record), 0, sizeof *record);
    return STUB_RESULT;
}
// Clears n records and sets the count to zero, so a caller sees no bars. n is the fixed capacity
// of the period (kDayBars, kWeekBars or kMonthBars), so the caller's buffer must hold at least
// that many records.
int32_t zeroedBars(quor::BarRecord* bars, int n, uint16_t* count)
{
    if (bars)
        std::memset(static_cast<void*>(bars), 0, sizeof *bars * size_t(n));
    if (count)
        *count = 0;
    return STUB_RESULT;
}
} // namespace

#ifndef STUB_OMIT_OPEN_INDEX_FILE
// Built with STUB_OMIT_OPEN_INDEX_FILE, this symbol is absent from the library, so a loader
// looking it up by name finds it missing while all other procedures still resolve.
QUOR_API int32_t OpenIndexFile(void) { return STUB_RESULT; }
#endif
// The open and close procedures touch nothing and only return STUB_RESULT.
QUOR_API int32_t OpenMeigaraFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenShinIndexFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenShinDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenDayDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenWeekDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenMonthDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t OpenKenriFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseIndexFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseMeigaraFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseShinIndexFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseShinDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseDayDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseWeekDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseMonthDataFile(void) { return STUB_RESULT; }
QUOR_API int32_t CloseKenriFile(void) { return STUB_RESULT; }

// The index argument is ignored; every index gives the same zeroed record.
QUOR_API int32_t GetIndexData(uint16_t, quor::IndexRecord* record) { return zeroed(record); }
QUOR_API int32_t GetDayKabuDataEx(int16_t, quor::BarRecord* bars, uint16_t* count)
{
    // Each bar getter ignores the code and clears the full capacity for its period.
    return zeroedBars(bars, quor::kDayBars, count);
}
QUOR_API int32_t GetWeekKabuDataEx(int16_t, quor::BarRecord* bars, uint16_t* count)
{
    return zeroedBars(bars, quor::kWeekBars, count);
}
QUOR_API int32_t GetMonthKabuDataEx(int16_t, quor::BarRecord* bars, uint16_t* count)
{
    return zeroedBars(bars, quor::kMonthBars, count);
}
QUOR_API int32_t GetUserInputDataEx(uint16_t, int32_t, quor::UserSeriesRecord* record) { return zeroed(record); }
// Clears exactly 20 bytes, so the caller's name buffer must hold at least 20.
QUOR_API int32_t GetMeigaraName(uint16_t, char* name)
{
    if (name)
        std::memset(name, 0, 20);
    return STUB_RESULT;
}
QUOR_API int32_t GetKabuDateEx(quor::DateTableRecord* dates) { return zeroed(dates); }
QUOR_API int32_t GetZokuseiDataEx(quor::AttributeRecord* attributes) { return zeroed(attributes); }
QUOR_API int32_t GetZokuseiDataWide(quor::WideAttributeRecord* attributes) { return zeroed(attributes); }
QUOR_API int32_t GetRegulateCodeEx(quor::PriceLimitTable* table) { return zeroed(table); }
QUOR_API int32_t GetQuorFileInfo(const char*, quor::ListFileInfo* info) { return zeroed(info); }
QUOR_API int32_t GetPcselFileInfo(quor::ListDirectory* directory) { return zeroed(directory); }
QUOR_API int32_t GetMeikanFileInfo(quor::ListDirectory* directory) { return zeroed(directory); }
QUOR_API int32_t GetCregistFileInfo(quor::ListDirectory* directory) { return zeroed(directory); }
// Ignores the request and the flag and registers nothing.
QUOR_API int32_t CregistAddition2(const quor::RegistrationRequest*, uint8_t) { return STUB_RESULT; }
