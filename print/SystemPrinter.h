// The program's printer object: made once, on first use, for the printer the
// system offers.
#pragma once

#include <QPrinter>
#include <memory>

namespace print {

// A printer at its own resolution for the system's default printer, else its
// first one, else none (Qt then writes PDF); landscape: the stored orientation.
std::unique_ptr<QPrinter> makeSystemPrinter(bool landscape);

// A printer without a name gets the system's default printer, else its first
// one, when it has any; a file chosen in the printer set-up stays chosen.
void selectSystemPrinter(QPrinter& printer);

} // namespace print
