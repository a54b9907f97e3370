// The exported procedures of PQUORSTD. Each checks its arguments, takes the
// opened database from the registry and returns 0 or an error code; nothing
// here throws past the C interface.
#include "quor/quorstd.h"

#include <cstddef>
#include <cstring>
#include <vector>
#include <exception>

#include "DataRoot.h"
#include "ListFiles.h"
#include "RegistrationWriter.h"
#include "StoreRegistry.h"
#include "StoreSchema.h"
#include "quor/quorerrors.h"

using quorstd::StoreRegistry;

namespace {

// Every export runs its body through this, so an exception from the registry or an allocation
// becomes ErrIo instead of crossing the C interface. The lambdas cast their literals to int so
// that all their return paths share one type.
template <class F>
int32_t guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        return quor::ErrIo;
    }
}

// Opening and closing go to the process-wide registry; the exports below differ only in the Part
// they pass.
int32_t openPart(quorstd::Part part)
{
    return guarded([&] { return StoreRegistry::instance().open(part); });
}

int32_t closePart(quorstd::Part part)
{
    return guarded([&] { return StoreRegistry::instance().close(part); });
}

int32_t periodBars(quorstd::Part part, int period, int16_t dataNo, quor::BarRecord* bars,
                   int capacity, uint16_t* count)
{
    // With no buffer nothing can be zeroed, but a given count is still set to 0 so the caller
    // never reads a stale value.
    if (!bars || !count) {
        if (count)
            *count = 0;
        return quor::ErrBadArgument;
    }
    return guarded([&] {
        *count = 0;
        quorstd::StoreAccess store;
        // On a failed acquire the full capacity is zeroed here, because the database's bars() is
        // never reached to do it.
        if (int rc = StoreRegistry::instance().acquire(part, store); rc != quor::Ok) {
            std::memset(static_cast<void*>(bars), 0, sizeof(quor::BarRecord) * size_t(capacity));
            return rc;
        }
        // The acquired reader is passed along, so the read goes through it rather than through
        // another one taken for this call.
        return store.database->bars(dataNo, period, bars, capacity, *count, store.reader);
    });
}

} // namespace

// Each file-named export maps to one Part of the registry.
QUOR_API int32_t OpenIndexFile(void) { return openPart(quorstd::PartIndex); }
QUOR_API int32_t OpenMeigaraFile(void) { return openPart(quorstd::PartMeigara); }
QUOR_API int32_t OpenShinIndexFile(void) { return openPart(quorstd::PartShinIndex); }
QUOR_API int32_t OpenShinDataFile(void) { return openPart(quorstd::PartShinData); }
QUOR_API int32_t OpenDayDataFile(void) { return openPart(quorstd::PartDay); }
QUOR_API int32_t OpenWeekDataFile(void) { return openPart(quorstd::PartWeek); }
QUOR_API int32_t OpenMonthDataFile(void) { return openPart(quorstd::PartMonth); }
QUOR_API int32_t OpenKenriFile(void) { return openPart(quorstd::PartKenri); }
QUOR_API int32_t CloseIndexFile(void) { return closePart(quorstd::PartIndex); }
QUOR_API int32_t CloseMeigaraFile(void) { return closePart(quorstd::PartMeigara); }
QUOR_API int32_t CloseShinIndexFile(void) { return closePart(quorstd::PartShinIndex); }
QUOR_API int32_t CloseShinDataFile(void) { return closePart(quorstd::PartShinData); }
QUOR_API int32_t CloseDayDataFile(void) { return closePart(quorstd::PartDay); }
QUOR_API int32_t CloseWeekDataFile(void) { return closePart(quorstd::PartWeek); }
QUOR_API int32_t CloseMonthDataFile(void) { return closePart(quorstd::PartMonth); }
QUOR_API int32_t CloseKenriFile(void) { return closePart(quorstd::PartKenri); }

QUOR_API int32_t GetIndexData(uint16_t code, quor::IndexRecord* record)
{
    if (!record)
        return quor::ErrBadArgument;
    // The record is cleared before the registry is asked, so any failure leaves zeros.
    return guarded([&] {
        *record = {};
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartIndex, store); rc != quor::Ok)
            return rc;
        return store.database->indexRecord(code, *record);
    });
}

// The caller's buffer must hold kDayBars, kWeekBars or kMonthBars records, since that many are
// zeroed or filled.
QUOR_API int32_t GetDayKabuDataEx(int16_t dataNo, quor::BarRecord* bars, uint16_t* count)
{
    return periodBars(quorstd::PartDay, quorstd::PeriodDay, dataNo, bars, quor::kDayBars, count);
}

QUOR_API int32_t GetWeekKabuDataEx(int16_t dataNo, quor::BarRecord* bars, uint16_t* count)
{
    return periodBars(quorstd::PartWeek, quorstd::PeriodWeek, dataNo, bars, quor::kWeekBars, count);
}

QUOR_API int32_t GetMonthKabuDataEx(int16_t dataNo, quor::BarRecord* bars, uint16_t* count)
{
    return periodBars(quorstd::PartMonth, quorstd::PeriodMonth, dataNo, bars, quor::kMonthBars,
                      count);
}

QUOR_API int32_t GetUserInputDataEx(uint16_t code, int32_t barPeriod, quor::UserSeriesRecord* record)
{
    if (!record)
        return quor::ErrBadArgument;
    return guarded([&] {
        // Cleared before the argument check, so even a rejected call leaves a zeroed record.
        std::memset(static_cast<void*>(record), 0, sizeof *record);
        // Only codes 1281 to 1300 and periods 1 to 3 are accepted; code 1280 or period 0 gives
        // ErrBadArgument.
        if (code < 1281 || code > 1300 || barPeriod < 1 || barPeriod > 3)
            return int(quor::ErrBadArgument);
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartShinData, store); rc != quor::Ok)
            return rc;
        quor::IndexRecord index{};
        if (int rc = store.database->indexRecord(code, index); rc != quor::Ok)
            return rc;
        // A DataNo below 1 is answered with ErrNoData without reading any bars.
        if (index.DataNo < 1)
            return int(quor::ErrNoData);
        // Any period other than the day, week and month alike, is read with kWeekBars as capacity:
        // barPeriod 3 takes kWeekBars.
        const int capacity = barPeriod == quorstd::PeriodDay ? quor::kDayBars : quor::kWeekBars;
        uint16_t count = 0;
        const int rc = store.database->bars(index.DataNo, barPeriod, record->Bars, capacity, count, store.reader);
        // Count is copied even on failure, so it always matches what bars() left in record->Bars.
        record->Count = count;
        return rc;
    });
}

QUOR_API int32_t GetMeigaraName(uint16_t code, char* name)
{
    if (!name)
        return quor::ErrBadArgument;
    return guarded([&] {
        // The caller's name buffer must hold at least 20 bytes, since that many are cleared.
        std::memset(name, 0, 20);
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartMeigara, store); rc != quor::Ok)
            return rc;
        return store.database->name(code, name);
    });
}

QUOR_API int32_t GetKabuDateEx(quor::DateTableRecord* dates)
{
    if (!dates)
        return quor::ErrBadArgument;
    return guarded([&] {
        std::memset(dates, 0, sizeof *dates);
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartDay, store); rc != quor::Ok)
            return rc;
        *dates = store.database->dates();
        return int(quor::Ok);
    });
}

namespace {
// The old record holds the four-digit codes' attributes, the wide one every held code's:
// both are the stored table's first bytes.
template <class Record>
int32_t copyAttributes(Record* attributes)
{
    if (!attributes)
        return quor::ErrBadArgument;
    return guarded([&] {
        std::memset(attributes, 0, sizeof *attributes);
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartMeigara, store); rc != quor::Ok)
            return rc;
        // For each Record this template is built for, the copy below can never read past the wide
        // table's Attributes.
        static_assert(sizeof attributes->Attributes <= sizeof(quor::WideAttributeRecord::Attributes));
        std::memcpy(attributes->Attributes, store.database->attributes().Attributes, sizeof attributes->Attributes);
        return int(quor::Ok);
    });
}
} // namespace

QUOR_API int32_t GetZokuseiDataEx(quor::AttributeRecord* attributes) { return copyAttributes(attributes); }

QUOR_API int32_t GetZokuseiDataWide(quor::WideAttributeRecord* attributes) { return copyAttributes(attributes); }

QUOR_API int32_t GetRegulateCodeEx(quor::PriceLimitTable* table)
{
    if (!table)
        return quor::ErrBadArgument;
    return guarded([&] {
        std::memset(table, 0, sizeof *table);
        quorstd::StoreAccess store;
        if (int rc = StoreRegistry::instance().acquire(quorstd::PartKenri, store); rc != quor::Ok)
            return rc;
        *table = store.database->priceLimits();
        return int(quor::Ok);
    });
}

// *renewed is written whatever rc is, 1 only when the registry reports that it opened a store.
QUOR_API int32_t RenewMarketStore(uint8_t* renewed)
{
    if (!renewed)
        return quor::ErrBadArgument;
    return guarded([&] {
        bool opened = false;
        const int rc = StoreRegistry::instance().renew(opened);
        *renewed = opened ? 1 : 0;
        return rc;
    });
}

QUOR_API int32_t HoldMarketStore(const quor::StoreHold* from, quor::StoreHold** hold)
{
    if (!hold)
        return quor::ErrBadArgument;
    return guarded([&] {
        *hold = nullptr;
        std::unique_ptr<quor::StoreHold> made;
        // Whatever the registry made is handed to the caller even when rc is not Ok; it is freed
        // by ReleaseMarketStore.
        const int rc = StoreRegistry::instance().hold(from, made);
        *hold = made.release();
        return rc;
    });
}

QUOR_API int32_t ReleaseMarketStore(quor::StoreHold* hold)
{
    // The hold was made with new in this library, so it is freed here too; a null hold is a
    // harmless delete.
    delete hold;
    return quor::Ok;
}

QUOR_API int32_t UseMarketStore(const quor::StoreHold* hold)
{
    // Called on the class itself, outside guarded, and always reports Ok.
    StoreRegistry::use(hold);
    return quor::Ok;
}

QUOR_API int32_t GetQuorFileInfo(const char* path, quor::ListFileInfo* info)
{
    if (!info)
        return quor::ErrBadArgument;
    // The null path is checked inside guarded so that info is zeroed first; a given path is
    // converted from CP932 to the local encoding before the lookup.
    return guarded([&] { if (!path) {
            std::memset(info, 0, sizeof *info);
            return int(quor::ErrBadArgument);
        }
        return quorstd::listFileInfo(quorstd::dataRoot(), quorstd::localPathFromCp932(path).c_str(),
                                     *info); });
}

QUOR_API int32_t GetPcselFileInfo(quor::ListDirectory* directory)
{
    if (!directory)
        return quor::ErrBadArgument;
    // The three directory exports differ only in the ListKind they list under the data root.
    return guarded([&] {
        return quorstd::listDirectory(quorstd::dataRoot(), quorstd::ListKind::Selection, *directory);
    });
}

QUOR_API int32_t GetMeikanFileInfo(quor::ListDirectory* directory)
{
    if (!directory)
        return quor::ErrBadArgument;
    return guarded([&] {
        return quorstd::listDirectory(quorstd::dataRoot(), quorstd::ListKind::Holdings, *directory);
    });
}

QUOR_API int32_t GetCregistFileInfo(quor::ListDirectory* directory)
{
    if (!directory)
        return quor::ErrBadArgument;
    return guarded([&] {
        return quorstd::listDirectory(quorstd::dataRoot(), quorstd::ListKind::Registration,
                                      *directory);
    });
}

QUOR_API int32_t CregistAddition2(const quor::RegistrationRequest* request, uint8_t mode)
{
    if (!request)
        return quor::ErrBadArgument;
    return guarded([&] {
        // The request is packed: copy its fields out rather than point into it.
        uint16_t listNo = 0, count = 0;
        // The request is read through offsetof and memcpy so that packed fields are copied at any
        // alignment. All kRegistrationCodes slots are copied, and count decides how many of them
        // the writer uses.
        std::memcpy(&listNo, reinterpret_cast<const char*>(request) + offsetof(quor::RegistrationRequest, ListNo), 2);
        std::memcpy(&count, reinterpret_cast<const char*>(request) + offsetof(quor::RegistrationRequest, Count), 2);
        std::vector<uint16_t> codes(quor::kRegistrationCodes);
        std::memcpy(codes.data(), reinterpret_cast<const char*>(request) + offsetof(quor::RegistrationRequest, Codes),
                    sizeof(uint16_t) * codes.size());
        return quorstd::addToRegistrationList(quorstd::dataRoot(), listNo, codes.data(), count, mode);
    });
}
