/*
 * Talks to CUPS for the print path. cupsQueueRefusal looks up a queue and reports why it would not
 * take a job now, and cupsSubmitPdf turns a QPrinter's paper, copies, sides and set-up-dialog
 * options into CUPS options and submits one PDF file as a single job. Both split a
 * "queue/instance" name the same way and turn CUPS failures into messages, returning an empty
 * string on success.
 */
#include "print/CupsQueue.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <cups/cups.h>
#include <memory>
#include <utility>
#include <vector>

namespace print {

namespace {

// A printer name may carry an instance ("queue/instance"); CUPS takes them apart.
struct QueueName {
    QByteArray name;
    QByteArray instance;
};
QueueName splitName(const QString& queue)
{
    // Only the first slash splits, so "office/a/b" gives the queue "office" and the instance
    // "a/b"; a name without a slash has an empty instance.
    const qsizetype slash = queue.indexOf(u'/');
    if (slash < 0)
        return {queue.toUtf8(), {}};
    return {queue.left(slash).toUtf8(), queue.mid(slash + 1).toUtf8()};
}

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// The options the set-up dialog stored on the printer as name, value pairs
// (Qt's CUPS engine keeps them under this property key).
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

QString cupsQueueRefusal(const QString& queue)
{
    const QueueName q = splitName(queue);
    // cupsGetNamedDest returns a single destination, freed through cupsFreeDests with a count of 1
    // when the pointer goes out of scope on any return.
    const std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, q.name.constData(), q.instance.isEmpty() ? nullptr : q.instance.constData()),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    if (!dest)
        return QStringLiteral("ﾌﾟﾘﾝﾀ %1 が見つかりません (%2)").arg(queue, lastCupsError());
    // The checks run in order: an unknown queue, then one rejecting jobs, then a stopped one. A
    // missing option counts as no refusal.
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && qstrcmp(accepting, "false") == 0)
        return QStringLiteral("ﾌﾟﾘﾝﾀ %1 は印刷を受け付けていません。印刷しませんでした。").arg(queue);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    if (state && qstrcmp(state, "5") == 0) // IPP_PSTATE_STOPPED
        return QStringLiteral("ﾌﾟﾘﾝﾀ %1 は停止しています。印刷しませんでした。").arg(queue);
    return {};
}

QString cupsSubmitPdf(const QPrinter& printer, const QString& pdfFile, const QString& title)
{
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    pairs.emplace_back("media", printer.pageLayout().pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        pairs.emplace_back("copies", QByteArray::number(printer.copyCount()));
        // Collation is sent only with more than one copy, since a single copy has nothing to
        // collate.
        pairs.emplace_back("Collate", printer.collateCopies() ? "True" : "False");
    }
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: pairs.emplace_back("sides", "one-sided"); break;
    // Automatic duplex binds along the long edge in portrait and the short edge in landscape.
    case QPrinter::DuplexAuto: pairs.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge"); break;
    case QPrinter::DuplexLongSide: pairs.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: pairs.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList set = engine->property(CupsOptionsKey).toStringList();
        // The list alternates name and value; a trailing name without a value is ignored.
        for (qsizetype i = 0; i + 1 < set.size(); i += 2)
            pairs.emplace_back(set.at(i).toUtf8(), set.at(i + 1).toUtf8());
    }
    int count = 0;
    cups_option_t* options = nullptr;
    for (const auto& [name, value] : pairs)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const QueueName q = splitName(printer.printerName());
    const int job = cupsPrintFile(q.name.constData(), QFile::encodeName(pdfFile).constData(), title.toUtf8().constData(),
                                  count, options);
    cupsFreeOptions(count, options);
    // cupsPrintFile returns job id 0 on failure, and the CUPS error text is added to the message.
    if (job == 0)
        return QStringLiteral("ﾌﾟﾘﾝﾀ %1 で印刷できませんでした (%2)").arg(printer.printerName(), lastCupsError());
    return {};
}

} // namespace print
