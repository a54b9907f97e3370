// A CUPS queue as a print goes to it: whether it takes jobs now, and one PDF
// file handed to it as one job with the options of the program's printer.
#pragma once

#include <QString>

class QPrinter;

namespace print {

// Why the queue would not print a job now ("" when it would): unknown,
// rejecting jobs or stopped. A stopped queue would keep the job without a word.
QString cupsQueueRefusal(const QString& queue);

// Hands pdfFile to the printer's queue as one job named title, with the
// printer's paper, copies, collation, sides and the options of the printer
// set-up dialog. Returns "" when the print system took it, else its refusal.
QString cupsSubmitPdf(const QPrinter& printer, const QString& pdfFile, const QString& title);

} // namespace print
