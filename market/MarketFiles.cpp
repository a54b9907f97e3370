/*
 * Reads the membership files into code tables. LoadMarketTables resets all tables, then passes
 * each step to ReadMarketFile. ReadMarketFile opens only regular files, reads one block and hands
 * it to applyMarketRecords, which applies four-byte records until the end mark.
 */
#include "market/MarketFiles.h"

#include <QFile>

#include "market/RegularFile.h"

namespace market {

void applyMarketRecords(const QByteArray& contents, int fileTag, CodeTable& table)
{
    uint8_t value;
    // The tag decides whether listed codes are set to 1 or cleared to 0. An unknown tag returns
    // before any record is read.
    if ((fileTag >= 1 && fileTag <= 10) || fileTag == 255)
        value = 1;
    else if (fileTag == 11 || fileTag == 12)
        value = 0;
    else
        return;

    // Example: 8003 bytes leave 8000 usable, which is 2000 records. 10 bytes give 2 records, and
    // the last 2 bytes are dropped.
    const qsizetype usable = std::min<qsizetype>(contents.size(), kMarketFileBlock);
    const qsizetype records = usable / kMarketRecordSize; // a short remainder is ignored
    for (qsizetype r = 0; r < records; ++r) {
        const std::optional<int> code = parseMarketRecord(contents.constData() + r * kMarketRecordSize);
        if (!code)
            continue;
        // The end mark stops the file, so records after it are never applied.
        if (*code == kEndOfListCode)
            break;
        table[static_cast<std::size_t>(*code)] = value;
    }
}

void ReadMarketFile(const QString& dataRoot, const char* fileName, int fileTag, CodeTable& table)
{
    QFile file;
    if (openRegularFile(file, dataRoot + QStringLiteral("/Data/") + QString::fromLatin1(fileName))
        != RegularFileOpen::Opened)
        return; // missing, or no regular file: skipped alike
    char block[kMarketFileBlock];
    const qint64 got = file.read(block, kMarketFileBlock);
    // An empty file or a failed read applies nothing.
    if (got <= 0)
        return;
    // fromRawData wraps the stack block without copying, and the block is used only within this
    // call.
    applyMarketRecords(QByteArray::fromRawData(block, static_cast<qsizetype>(got)), fileTag, table);
}

void LoadMarketTables(const QString& dataRoot, MarketTables& tables)
{
    // Starting from zeroed tables makes the result depend only on the files, not on an earlier
    // load.
    tables = MarketTables{};
    struct Step {
        const char* file;
        int tag;
        CodeTable MarketTables::*table;
    };
    // Order matters here. Tags 11 and 12 clear Daisyo and Tosyo2 entries that steps 6 and 4 set
    // earlier, so a code listed in NASDAQJ.DAT or MOTHERS.DAT ends up out of those two tables.
    static constexpr Step steps[] = {
        {"TOSYO1A.DAT", 1, &MarketTables::Tosyo1Table},
        {"TOSYO1B.DAT", 2, &MarketTables::Tosyo1Table},
        {"TOSYO1C.DAT", 3, &MarketTables::Tosyo1Table},
        {"TOSYO2.DAT", 4, &MarketTables::Tosyo2Table},
        {"MOTHERS.DAT", 5, &MarketTables::MothersTable},
        {"DAISYO.DAT", 6, &MarketTables::DaisyoTable},
        {"NASDAQJ.DAT", 7, &MarketTables::NasdaqjTable},
        {"MEISYO.DAT", 8, &MarketTables::MeisyoTable},
        {"TENTOU.DAT", 9, &MarketTables::TentouTable},
        {"GAIKOK.DAT", 10, &MarketTables::GaikokTable},
        {"NASDAQJ.DAT", 11, &MarketTables::DaisyoTable},
        {"MOTHERS.DAT", 12, &MarketTables::Tosyo2Table},
        {"TOSHIN.DAT", 255, &MarketTables::ToshinTable},
    };
    for (const Step& step : steps)
        ReadMarketFile(dataRoot, step.file, step.tag, tables.*step.table);
}

} // namespace market
