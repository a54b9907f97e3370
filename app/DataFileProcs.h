// Opening and closing the market data files: the eight open (close) procedures
// of PQUORSTD, looked up by name inside one load of the library, in their fixed
// order. Every step runs whatever the earlier ones gave.
#pragma once

#include <array>
#include <cstdint>

namespace app {

constexpr std::array<const char*, 8> kOpenProcedures = {
    "OpenIndexFile",     "OpenMeigaraFile",  "OpenShinIndexFile",  "OpenShinDataFile",
    "OpenDayDataFile",   "OpenWeekDataFile", "OpenMonthDataFile",  "OpenKenriFile"};
constexpr std::array<const char*, 8> kCloseProcedures = {
    "CloseIndexFile",    "CloseMeigaraFile", "CloseShinIndexFile", "CloseShinDataFile",
    "CloseDayDataFile",  "CloseWeekDataFile", "CloseMonthDataFile", "CloseKenriFile"};

void FileOpenProc(uint8_t autoMousePos);
void FileCloseProc(uint8_t autoMousePos);

} // namespace app
