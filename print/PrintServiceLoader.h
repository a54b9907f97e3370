// Loading the print module (PrintService.h) on first use, the way the store
// loads its module for PostgreSQL servers: beside the code that asks (the
// program), in its libraries' folder (../lib in the build tree, ../lib/velkora
// installed), then by name. A loaded module stays for the rest of the run: the
// printer object and the dialogs it made are its code.
#pragma once

#include <QString>
#include <memory>

#include "print/PrintService.h"

namespace print {

// A new service; null when the module cannot be loaded or made none, and
// *why (when given) then says why.
std::unique_ptr<PrintService> loadPrintService(QString* why = nullptr);

// Tests: the module is looked for in this folder alone (empty: the usual places).
void setPrintModuleFolder(const QString& folder);

} // namespace print
