// velkora-import's command line, its help text, its progress line and its
// closing summary, and the escaping of outside text on its way to a terminal.
#include <QtTest>

#include "ImportCommand.h"
#include "TerminalText.h"

using namespace importer;

// Each slot drives one public piece of the import command, either parseCommandLine, helpText,
// progressLine, summaryText or printableText, and compares its output with literal text, so a
// change of wording in any of them shows here.
class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void helpNamesEveryFormat();
    void progressLineFits();
    void summaryCounts();
    void summarySaysWhetherItImported_data();
    void summarySaysWhetherItImported();
    void printableText_data();
    void printableText();
    void summaryEscapesOutsideText();
};

// Each row gives the arguments and what parseCommandLine should make of them: whether they parse,
// the data folder, the strict flag, the code (0 when the option is absent) and how many paths
// remain. Rows that fail leave the other columns at their defaults, which arguments() never reads.
void TestImportCommand::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("code"); // 0: none
    QTest::addColumn<int>("paths");
    QTest::newRow("one file") << QStringList{"a.csv"} << true << "" << false << 0 << 1;
    QTest::newRow("everything") << QStringList{"--data", "/d", "--strict", "--code", "7203", "a", "b"} << true << "/d"
                                << true << 7203 << 2;
    // A five-digit code drops its last digit, so 72030 is held as 7203, just as a bare 7203 would
    // be.
    QTest::newRow("five-digit code") << QStringList{"--code", "72030", "a"} << true << "" << false << 7203 << 1;
    // --help alone parses with no path, whereas the "no path" row shows that --strict alone does
    // not.
    QTest::newRow("help alone") << QStringList{"--help"} << true << "" << false << 0 << 0;
    // After "--", an argument that begins with a dash is taken as a path rather than as an option.
    QTest::newRow("dash dash") << QStringList{"--", "-odd.csv"} << true << "" << false << 0 << 1;
    QTest::newRow("no path") << QStringList{"--strict"} << false << "" << false << 0 << 0;
    QTest::newRow("data without value") << QStringList{"a", "--data"} << false << "" << false << 0 << 0;
    // 130A is held as 14371, the same number codes() expects from the readers, so the command line
    // and the files name the issue alike.
    QTest::newRow("letter code") << QStringList{"--code", "130A", "a"} << true << "" << false << 14371 << 1;
    QTest::newRow("letter code five") << QStringList{"--code", "130A0", "a"} << true << "" << false << 14371 << 1;
    // On the command line a two-letter code is refused outright, while the readers only skip such
    // codes and count them.
    QTest::newRow("two letters") << QStringList{"--code", "9A7A", "a"} << false << "" << false << 0 << 0;
    QTest::newRow("lower case") << QStringList{"--code", "130a", "a"} << false << "" << false << 0 << 0;
    // A code in the index range is an error here, although codes() shows the readers skipping 1300
    // as a skipped code.
    QTest::newRow("index code") << QStringList{"--code", "1000", "a"} << false << "" << false << 0 << 0;
    QTest::newRow("unknown option") << QStringList{"--fast", "a"} << false << "" << false << 0 << 0;
}

// parseCommandLine takes std::string arguments, so the QStringList is copied into a vector first.
// For rows that should fail, the only check is that an error text was written, so the wording of
// each error can change without breaking this.
void TestImportCommand::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    std::vector<std::string> list;
    for (const QString& a : args)
        list.push_back(a.toStdString());
    std::string error;
    const auto line = parseCommandLine(list, &error);
    QCOMPARE(line.has_value(), valid);
    if (!valid) {
        QVERIFY(!error.empty());
        return;
    }
    QTEST(QString::fromStdString(line->dataFolder), "data");
    QTEST(line->strict, "strict");
    // The code is optional; an absent code maps to 0 to match the data column.
    QTEST(line->code ? int(*line->code) : 0, "code");
    QTEST(int(line->paths.size()), "paths");
}

// This relies on ListedIssues and TickerRows being the first and last InputFormat values, with
// every format in between numbered contiguously.
void TestImportCommand::helpNamesEveryFormat()
{
    const QString help = QString::fromStdString(helpText());
    for (int f = int(InputFormat::ListedIssues); f <= int(InputFormat::TickerRows); ++f) {
        // Each format's name carries its header in parentheses; the help shows that header.
        const QString name = QString::fromUtf8(formatName(InputFormat(f)));
        // The part after the first '(' with its closing ')' cut off is the header. For "daily
        // prices, one issue (Date,Open,High,Low,Close,Volume)" that leaves
        // "Date,Open,High,Low,Close,Volume". The ",..." of an open-ended header is removed so that
        // only its fixed columns need appear in the help.
        const QString header = name.mid(name.indexOf('(') + 1).chopped(1).remove(QStringLiteral(",..."));
        if (header.contains(QLatin1Char('/')))
            continue; // the three-line one, named by its lines below
        QVERIFY2(help.contains(header), qPrintable(header));
    }
    // Fixed phrases the help must carry: the three lines of the three-line header, each option
    // with its argument name, the letter-code example, the numeric and size limits, the rounding
    // rule, and the archive and .xls forms.
    for (const char* part : {"Price,Close,High,Low,Open,Volume", "Ticker,7203.T", "Date,,,,,", "--strict",
                             "--code CODE", "--data DIR", "130A", "65535", "halves to even", ".zip", "ARCHIVE.zip:PATH",
                             "1 GiB", "8 GiB", ".xls", "data_j.xls"})
        QVERIFY2(help.contains(QString::fromUtf8(part)), part);
}

// At width 200 the whole line fits unchanged. Its bar is 20 cells, and 3 of 12 files fills a
// quarter of it, that is 5 '#'. Counts are printed with thousands separators.
void TestImportCommand::progressLineFits()
{
    Progress p;
    p.files = 3;
    p.totalFiles = 12;
    p.rows = 1234567;
    p.issues = 4000;
    p.stage = "reading";
    const std::string line = progressLine(p, 200);
    QCOMPARE(QString::fromStdString(line),
             QStringLiteral("[#####...............] files 3/12  rows 1,234,567  issues 4,000  reading"));
    // Only the length is pinned at a narrow width, so how the line is shortened to 30 characters
    // stays free to change.
    QCOMPARE(progressLine(p, 30).size(), size_t(30));
}

// The summary is filled in by hand, with no import run. The data date 20260529 must appear as
// 2026-05-29, and each rejected row as file:line: reason (detail).
void TestImportCommand::summaryCounts()
{
    ImportSummary s;
    s.imported = true;
    s.files = {{"a/7203.T.csv", InputFormat::YahooPlain}};
    s.issues = 2;
    s.listedIssues = 3;
    s.days = 5;
    s.dataDate = 20260529;
    s.rows = 9;
    s.log.skipCode("25935");
    // The second argument marks a skipped code as two-letter. Only 9A7A is so marked, and only it
    // appears on the "with two letters" line, while both codes appear under skipped codes.
    s.log.skipCode("9A7A", true);
    s.log.reject(Reject::HighBelowLow, "a/7203.T.csv", 4, "9 < 11");
    s.log.reject(Reject::BadDate, "a/7203.T.csv", 6, "x");
    const QString text = QString::fromStdString(summaryText(s, "/data"));
    for (const char* part : {"a/7203.T.csv: daily prices, one issue (Date,Open,High,Low,Close,Volume)",
                             "a/7203.T.csv:4: high below low (9 < 11)", "issues with prices: 2", "days: 5",
                             "data date 2026-05-29", "skipped codes: 2 (25935 9A7A)\n",
                             "with two letters, which this version does not hold: 1 (9A7A)\n", "rejected rows: 2",
                             "high below low: 1", "date does not parse: 1"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
}

// The three flags pick one of four headlines. A failure with storeReplaced set gives the "part
// way" text, and a plain failure does not mention unreadable entries.
void TestImportCommand::summarySaysWhetherItImported_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("storeReplaced");
    QTest::addColumn<bool>("unreadable"); // an entry of a folder could not be read
    QTest::addColumn<QString>("headline");
    QTest::newRow("imported") << true << true << false << "Imported into /data\n";
    QTest::newRow("imported without some") << true << true << true
                                           << "Imported into /data, without 2 entries that could not be read (listed above)\n";
    QTest::newRow("failed") << false << false << false << "Import failed: nothing in /data was changed\n";
    QTest::newRow("failed with an unreadable entry") << false << false << true
                                                      << "Import failed: nothing in /data was changed\n";
    QTest::newRow("failed after the store") << false << true << false
                                            << "Import failed part way: /data has the new store, but some membership "
                                               "files are still the old ones\n";
}

// The FIFO and link entries are always left out. With unreadable set, two flagged entries are
// added in between, so the count in the headline is 2. The word "Import" must occur exactly once,
// in the headline, and the counts appear only for a finished import.
void TestImportCommand::summarySaysWhetherItImported()
{
    QFETCH(bool, imported);
    QFETCH(bool, storeReplaced);
    QFETCH(bool, unreadable);
    QFETCH(QString, headline);
    ImportSummary s;
    s.imported = imported;
    s.storeReplaced = storeReplaced;
    s.issues = 2;
    s.leftOut = {{"/in/fifo", "not a regular file (a FIFO)", false}};
    if (unreadable)
        s.leftOut.push_back({"/in/b", "cannot read the folder: Permission denied", true});
    s.leftOut.push_back({"/in/c", "a link back to a folder already read", false});
    if (unreadable)
        s.leftOut.push_back({"/in/d/x.csv", "cannot read: Permission denied", true});
    const QString text = QString::fromStdString(summaryText(s, "/data"));
    QVERIFY2(text.contains(headline), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("Import")), 1);
    QCOMPARE(text.contains(QStringLiteral("issues with prices: 2")), imported);
    QVERIFY2(text.contains(QStringLiteral("  left out: /in/fifo (not a regular file (a FIFO))\n")), qPrintable(text));
    if (unreadable)
        QVERIFY(text.contains(QStringLiteral("  left out: /in/b (cannot read the folder: Permission denied)\n")));
}

void TestImportCommand::printableText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain ASCII") << QByteArray("a/7203.T.csv: 1,2 (x)") << QByteArray("a/7203.T.csv: 1,2 (x)");
    QTest::newRow("Japanese UTF-8 kept") << QByteArray("日本株/トヨタ.csv") << QByteArray("日本株/トヨタ.csv");
    QTest::newRow("ESC") << QByteArray("a\x1b[2Jb") << QByteArray("a\\x1b[2Jb");
    QTest::newRow("window title") << QByteArray("\x1b]0;x\x07") << QByteArray("\\x1b]0;x\\x07");
    QTest::newRow("newline, return, tab") << QByteArray("a\nImported into /x\r\tb")
                                          << QByteArray("a\\nImported into /x\\r\\tb");
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a\\x7f");
    QTest::newRow("CSI as C2 9B") << QByteArray("a\xc2\x9b" "2J") << QByteArray("a\\u009b2J");
    QTest::newRow("NEL, the first C1") << QByteArray("\xc2\x85") << QByteArray("\\u0085");
    QTest::newRow("no-break space kept") << QByteArray("a\xc2\xa0" "b") << QByteArray("a\xc2\xa0" "b");
    QTest::newRow("invalid byte") << QByteArray("a\xff" "b") << QByteArray("a\\xffb");
    // 0x83 cannot start a UTF-8 sequence, so it is escaped, and 0x67 is then read on its own as
    // 'g'.
    QTest::newRow("CP932 bytes") << QByteArray("\x83\x67") << QByteArray("\\x83g");
    QTest::newRow("truncated sequence") << QByteArray("a\xe3\x81") << QByteArray("a\\xe3\\x81");
    // C0 80 is an overlong form of NUL. Both bytes are escaped, so it is never decoded into a NUL.
    QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << QByteArray("\\xc0\\x80");
    // The explicit length of 3 keeps the embedded NUL, which a plain C string would end at.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
}

void TestImportCommand::printableText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    // The string_view is given its size, so an embedded NUL reaches printableText rather than
    // ending the text.
    const std::string out = importer::printableText(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(QByteArray::fromStdString(out), shown);
}

// Whatever a file or an archive names reaches the summary escaped: no control
// byte but the summary's own line ends, and no line it did not write.
void TestImportCommand::summaryEscapesOutsideText()
{
    // One file name holds a line that looks like the success headline, a window-title sequence and
    // a clear-screen sequence.
    const std::string forged = "x.zip:a\nImported into /elsewhere\n\x1b]0;owned\x07\x1b[2J7203.T.csv";
    ImportSummary s;
    s.imported = true;
    s.files = {{forged, InputFormat::YahooPlain}};
    s.leftOut = {{"x.zip:\x1b[31mlink", "not a regular file (a link)", false},
                 {"in/\xc2\x9b" "2Jbad", "cannot read: \x1b[1mPermission denied", true}};
    s.log.reject(Reject::NoCode, forged, 0, "name the issue with --code");
    s.log.reject(Reject::BadCode, "many.csv", 3, "\"\x1b[31m7203\"");
    s.log.skipCode("13\x1b" "0A");
    // The data folder itself holds a newline and a cursor sequence, so the headline's own text is
    // escaped too.
    const std::string text = summaryText(s, "/data\n\x1b[H");
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Every byte must be a newline or at least 0x20, and never DEL.
        QVERIFY2(c == '\n' || (c >= 0x20 && c != 0x7f), qPrintable(QString::number(i)));
        // C2 followed by a byte below A0 would be a UTF-8 encoded C1 control such as 9B, which
        // some terminals act on, so no such pair may appear.
        QVERIFY2(!(c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0),
                 qPrintable(QString::number(i)));
    }
    const QString summary = QString::fromStdString(text);
    // Only one line may begin "Imported into". The forged one must stay inside the escaped file
    // line.
    QCOMPARE(summary.count(QRegularExpression("^Imported into", QRegularExpression::MultilineOption)), 1);
    // The expected pieces show escaping in each place outside text reaches: file lines, left-out
    // paths and reasons, reject details and skipped codes. The headline says "1 entry", because
    // only one left-out entry is flagged as unreadable.
    for (const char* part : {"  x.zip:a\\nImported into /elsewhere\\n\\x1b]0;owned\\x07\\x1b[2J7203.T.csv: daily prices",
                             "  left out: x.zip:\\x1b[31mlink (not a regular file (a link))\n",
                             "  left out: in/\\u009b2Jbad (cannot read: \\x1b[1mPermission denied)\n",
                             "  many.csv:3: code does not parse (\"\\x1b[31m7203\")\n", "(13\\x1b0A)",
                             "Imported into /data\\n\\x1b[H, without 1 entry"})
        QVERIFY2(summary.contains(QString::fromUtf8(part)), qPrintable(summary));
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_ImportCommand.moc"
