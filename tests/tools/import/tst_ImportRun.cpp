// velkora-import on real files: a whole import read back through the store, a
// second import that adds days, replacing a store it did not write, --strict
// and failures that leave the folder as it was, an import killed part way,
// and a crafted issue as the list's own row builder shows it.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <atomic>
#include <clocale>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DemoMarket.h"
#include "ImportCommand.h"
#include "ImportRun.h"
#include "MarketDatabase.h"
#include "MembershipFiles.h"
#include "StoreSchema.h"
#include "tests/support/BoundedFifoCall.h"

using namespace importer;

namespace {

// Creates any missing parent folders first, so a caller can name a nested path such as
// in/a/7203.T.csv in one call. An existing file is truncated. A failed open or short write fails
// the running test, though QVERIFY inside a helper returns only from the helper, so the caller
// goes on.
void writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as the bytes "missing", so a comparison against expected
// contents fails showing that word instead of matching an empty file.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// Weekdays from first to last (YYYYMMDD), without Golden Week and the new year.
std::vector<int32_t> weekdays(int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    // Splits YYYYMMDD by integer division: 20260527 gives year 20260527 / 10000 = 2026, month
    // 202605 % 100 = 5 and day 27.
    QDate d(first / 10000, first / 100 % 100, first % 100);
    const QDate end(last / 10000, last / 100 % 100, last % 100);
    // Both ends are included. Saturdays and Sundays (dayOfWeek 6 and 7), January 1 to 3 and
    // December 31 are skipped. Example: weekdays(20260101, 20260105) gives only 20260105, since
    // the 1st and 2nd fall under the new-year rule and the 3rd and 4th are a weekend.
    for (; d <= end; d = d.addDays(1)) {
        if (d.dayOfWeek() >= 6 || (d.month() == 1 && d.day() <= 3) || (d.month() == 12 && d.day() == 31))
            continue;
        // Packs the date back into the same YYYYMMDD form the caller passed in.
        out.push_back(d.year() * 10000 + d.month() * 100 + d.day());
    }
    return out;
}

QString iso(int32_t ymd)
{
    // 20260527 becomes "2026-05-27", the date form of the Yahoo-style CSV rows the tests write.
    return QString::asprintf("%04d-%02d-%02d", ymd / 10000, ymd / 100 % 100, ymd % 100);
}

// Everything the list reads of a store, as bytes: dates, attributes, limits,
// every issue's record, name and bars of the three periods.
QByteArray storeImage(const QString& folder)
{
    // Returns a short marker instead of bytes when the store cannot be opened or a bar read fails.
    // Tests take an image before and after an import and compare them to prove that nothing the
    // list reads has changed.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    if (quorstd::MarketDatabase::open((folder + "/market.db").toStdString(), db) != 0)
        return "unreadable";
    QByteArray image;
    // The three whole-store tables are copied raw, each by its struct size.
    image.append(reinterpret_cast<const char*>(&db->dates()), sizeof(quor::DateTableRecord));
    image.append(reinterpret_cast<const char*>(&db->attributes()), sizeof(quor::AttributeRecord));
    image.append(reinterpret_cast<const char*>(&db->priceLimits()), sizeof(quor::PriceLimitTable));
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    // Walks every code in the code space. Codes whose index lookup fails are skipped, so only
    // issues the store holds add bytes.
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord index{};
        if (db->indexRecord(uint16_t(code), index) != 0)
            continue;
        // 21 bytes leave room for a terminator. Exactly 20 bytes are appended whatever the name's
        // length, so names never shift the bytes that follow.
        char name[21] = {};
        db->name(uint16_t(code), name);
        image.append(reinterpret_cast<const char*>(&index), sizeof index).append(name, 20);
        // Periods 1 to 3 are read here as day, week and month bars, matching their use in the
        // tests below. An issue with DataNo 0 is listed without prices and adds only its index
        // record and name.
        for (int period = 1; period <= 3 && index.DataNo > 0; ++period) {
            uint16_t count = 0;
            if (db->bars(index.DataNo, period, bars.data(), quor::kDayBars, count) != 0)
                return "bars unreadable";
            // Only the count bars just read are appended, so leftovers in the buffer from an
            // earlier issue never enter the image.
            image.append(reinterpret_cast<const char*>(bars.data()), qsizetype(count * sizeof(quor::BarRecord)));
        }
    }
    // A membership file that is absent adds the bytes "missing" through readBytes, so its absence
    // is part of the image too.
    for (const char* file : marketfiles::kMembershipFiles)
        image.append(readBytes(folder + "/Data/" + file));
    return image;
}

// A status of -1 means no result was obtained, as when the child could not be waited for or ended
// by a signal. error holds runImport's message, and summary holds the text summaryText renders.
struct Outcome {
    int status = -1;
    std::string error, summary;
};

// Runs the import in this process and renders the summary against the same data folder, so the
// paths in the summary match the ones the tests search for.
Outcome importAs(const ImportOptions& options)
{
    Outcome o;
    ImportSummary summary;
    o.status = runImport(options, summary, o.error);
    o.summary = summaryText(summary, options.dataFolder);
    return o;
}

// Exit code of a child that could not become the unprivileged user or could not read and enter the
// input path. Tests that see it skip instead of failing.
constexpr int kChildCannotReach = 77;

// Runs an import as a user without privileges. Root reads and writes whatever
// the mode bits say, so when the test runs as root the import runs in a child
// that becomes nobody (65534); otherwise it runs here. Every folder on the way
// to the inputs must be open to others; kChildCannotReach when not.
Outcome importUnprivileged(const ImportOptions& options, const QString& reach)
{
    // A non-root user is already bound by the mode bits, so no child is needed.
    if (::geteuid() != 0)
        return importAs(options);
    // The pipe carries the error and summary text back, since the child's ImportSummary is lost
    // when it exits.
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Supplementary groups are dropped and the group is set before the user: once setuid has
        // made the process unprivileged, it can no longer change its group.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0
            || ::access(QFile::encodeName(reach).constData(), R_OK | X_OK) != 0)
            ::_exit(kChildCannotReach);
        const Outcome o = importAs(options);
        // Error and summary are joined by one NUL byte, and the parent splits at the first NUL.
        // Example: error "x" and summary "Imported" travel as "x", NUL, "Imported".
        const std::string text = o.error + '\0' + o.summary;
        // A pipe write may take only part of the text, so the loop goes on from where it stopped.
        // It gives up on an error or a zero-byte write.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(o.status);
    }
    ::close(fds[1]);
    // The parent closed its write end first, so read returns 0 once the child exits and closes its
    // own end. Reads interrupted by a signal (EINTR) are retried, and any other error ends the
    // loop.
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    ::close(fds[0]);
    int wstatus = 0;
    Outcome o;
    // If fork failed (child < 0), the read loop has already seen end of file. waitpid is then
    // skipped and status stays -1, as it does for a child ended by a signal.
    if (child < 0 || ::waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus))
        return o;
    o.status = WEXITSTATUS(wstatus);
    // Without a NUL, the whole text becomes the error and the summary stays empty. A child that
    // exited with kChildCannotReach wrote nothing, so both stay empty.
    const size_t zero = text.find('\0');
    o.error = text.substr(0, zero);
    o.summary = zero == std::string::npos ? std::string() : text.substr(zero + 1);
    return o;
}

// An entry of a zip the test writes: a file, or a link when link is set.
struct ZipEntry {
    // Path inside the archive, written as UTF-8. The tests give link entries no bytes.
    QString path;
    QByteArray bytes;
    QString link;
};

// Writes a zip with libarchive's writer, the entries deflated or stored.
void writeZip(const QString& path, const QList<ZipEntry>& entries, const char* compression = "deflate")
{
    // The deleter frees the writer on every way out of the function, including the early return of
    // a failed QVERIFY.
    const std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    QVERIFY(a);
    QCOMPARE(archive_write_set_format_zip(a.get()), ARCHIVE_OK);
    // compression is libarchive's zip option, "deflate" or "store". damagedArchive uses "store" so
    // that an entry's bytes lie unchanged in the file and can be altered in place.
    QCOMPARE(archive_write_set_format_option(a.get(), "zip", "compression", compression), ARCHIVE_OK);
    QCOMPARE(archive_write_open_filename(a.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ZipEntry& e : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), e.path.toUtf8().constData());
        if (e.link.isEmpty()) {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A regular entry's size goes into its header before the data. A link entry instead
            // carries its target and is given no size.
            archive_entry_set_size(entry.get(), e.bytes.size());
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.link.toUtf8().constData());
        }
        // Every entry gets mode 0644, links included.
        archive_entry_set_perm(entry.get(), 0644);
        QVERIFY2(archive_write_header(a.get(), entry.get()) == ARCHIVE_OK, archive_error_string(a.get()));
        // Data is written only for non-empty bytes, so an empty file or a link entry gets a header
        // alone.
        if (!e.bytes.isEmpty())
            QCOMPARE(archive_write_data(a.get(), e.bytes.constData(), size_t(e.bytes.size())), la_ssize_t(e.bytes.size()));
    }
    // Closing finishes the archive, including the central directory that oversizedArchive later
    // cuts off for its streamed case.
    QCOMPARE(archive_write_close(a.get()), ARCHIVE_OK);
}

// Stooq's per-issue files: the weekdays of April 2026, from a base price.
QByteArray stooqFile(int code, int base)
{
    // Stooq's bracketed header, with lines ended by CRLF.
    QByteArray text = "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\r\n";
    // April 2026 begins on a Wednesday, so this gives 22 weekdays, April 29 among them.
    const std::vector<int32_t> days = weekdays(20260401, 20260430);
    for (size_t i = 0; i < days.size(); ++i) {
        // The price rises by 3 a day. With base 3000, the first row has open 3000, high 3010, low
        // 2995, close 3004 and volume 100000; the second row opens at 3003 with volume 101000.
        const int p = base + int(i) * 3;
        text += QString::asprintf("%d.JP,D,%d,000000,%d,%d,%d,%d,%d,0\r\n", code, days[i], p, p + 10, p - 5, p + 4,
                                  100000 + int(i) * 1000)
                    .toLatin1();
    }
    return text;
}

// Stooq's bulk download in small: issues and an ETF in nested folders, with a
// note that is no price file.
QList<ZipEntry> stooqEntries()
{
    // Four price files in different nested folders, plus a readme the import reports as of unknown
    // format. The ETF file counts as an issue like the stocks.
    return {{"data/daily/jp/tse stocks/1/1301.jp.txt", stooqFile(1301, 3000), {}},
            {"data/daily/jp/tse stocks/1/1332.jp.txt", stooqFile(1332, 800), {}},
            {"data/daily/jp/tse stocks/2/7203.jp.txt", stooqFile(7203, 2800), {}},
            {"data/daily/jp/tse etfs/1305.jp.txt", stooqFile(1305, 2900), {}},
            {"data/readme.txt", "Stooq daily data\n", {}}};
}

void setMode(const QString& path, mode_t mode)
{
    // The system call sets exactly the bits given, 0 included, so a folder or file can be closed
    // to everyone but root.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

void makeLink(const QString& target, const QString& link)
{
    // A relative target such as "../outside" is resolved from the link's own folder when followed.
    QVERIFY(QFile::link(target, link));
}

} // namespace

// QtTest runs each private slot as a test, calling init before each one. A slot named X_data
// supplies the rows that X reads with QFETCH.
class TestImportRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void wholeImport();
    void secondImportAddsDays();
    void secondImportKeepsOlderWeeksAndMonths();
    void replacesAStoreItDidNotWrite();
    void strictAndFailuresChangeNothing();
    void killedImportLeavesOldStore();
    void openStoreNeverReadsAReplacement();
    void listShowsTheImport();
    void walkGoesOnAndNamesWhatItLeavesOut();
    void namedPathThatCannotBeRead_data();
    void namedPathThatCannotBeRead();
    void inputFileReadsOnlyRegularFiles_data();
    void inputFileReadsOnlyRegularFiles();
    void folderThatCannotBeWritten_data();
    void folderThatCannotBeWritten();
    void fullDiskIsNamed();
    void archiveReadsAsItsFiles();
    void damagedArchive_data();
    void damagedArchive();
    void oversizedArchive_data();
    void oversizedArchive();
    void archiveEntryCodeIsItsOwn_data();
    void archiveEntryCodeIsItsOwn();
    void commandRefusesWhatIsNoRegularFile_data();
    void commandRefusesWhatIsNoRegularFile();
    void outsideNamesReachTheTerminalEscaped();
    void xlsListedIssuesImportAsTheirCsv();
    void letterCodesImport();

private:
    // Runs an import in this process into data_ and discards the error text. The summary is reset
    // first, so a reused summary never carries counts over from an earlier run.
    int import(const QStringList& paths, ImportSummary& summary, bool strict = false);
    // Outcome of a child tool: its exit code, or -1 when it timed out or crashed, together with
    // its captured stdout and stderr.
    struct Run {
        int status = -1;
        QByteArray out, err;
    };
    // Tools are looked up in the test executable's own folder.
    Run runTool(const QString& tool, const QStringList& arguments, int timeoutMs = 20000);

    // A fresh temporary folder per test. Replacing it in init destroys the previous QTemporaryDir,
    // which removes that folder and everything the test left in it.
    std::unique_ptr<QTemporaryDir> dir_;
    // The data folder is only named here and not created, so tests can check that a refused import
    // never creates it.
    QString data_;
};

void TestImportRun::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The path is inside the temporary folder, so each test starts with no store at all.
    data_ = dir_->filePath("data");
}

int TestImportRun::import(const QStringList& paths, ImportSummary& summary, bool strict)
{
    ImportOptions options;
    options.dataFolder = data_.toStdString();
    for (const QString& p : paths)
        options.paths.push_back(p.toStdString());
    options.strict = strict;
    std::string error;
    summary = ImportSummary();
    // Returns runImport's status. The tests expect 0 when something was imported and 1 for the
    // failures they provoke through this helper.
    return runImport(options, summary, error);
}

TestImportRun::Run TestImportRun::runTool(const QString& tool, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    // A tool that fails to start makes waitForFinished return false at once, so it is reported
    // like a timeout.
    process.start(QCoreApplication::applicationDirPath() + "/" + tool, arguments);
    Run r;
    // On timeout the child is killed and waited for up to 5 s, so no tool outlives the test. The
    // run then reports -1 and no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    // A crash maps to -1, so a killed tool never looks like a tool that exited with 0.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

void TestImportRun::wholeImport()
{
    const QString in = dir_->filePath("in");
    // A listed-issues table with three issues, recognised by its Japanese header.
    writeText(in + "/data_j.csv",
              "日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分\n"
              "20260529,7203,トヨタ自動車,プライム（内国株式）,3700,輸送用機器,6,自動車・輸送機,1,TOPIX Core30\n"
              "20260529,6758,ソニーグループ,プライム（内国株式）,3650,電気機器,9,電機・精密,2,TOPIX Core30\n"
              "20260529,2914,日本たばこ産業,プライム（内国株式）,3050,食料品,1,食品,4,TOPIX Mid400\n");
    // A Yahoo-style file with an Adj Close column, whose code comes from its file name.
    writeText(in + "/7203.T.csv", "Date,Open,High,Low,Close,Adj Close,Volume\n"
                                  "2026-05-25,3000,3010,2990,3000,3000,1000000\n"
                                  "2026-05-26,3000,3010,2990,3005,3005,1100000\n"
                                  "2026-05-27,3005,3020,3000,3010,3010,1200000\n");
    // Stooq rows in a file whose name carries no code; the code comes from the ticker 6758.JP.
    writeText(in + "/stooq.txt", "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
                                 "6758.JP,D,20260526,000000,3500,3550,3480,3520,5000000,0\n"
                                 "6758.JP,D,20260527,000000,3520,3560,3500,3540,5100000,0\n");
    // The header matches no format, which gives the one UnknownFormat reject checked below.
    writeText(in + "/bad.csv", "hello,world\n");
    // A sibling tool's list, written before the import to show afterwards that it was left
    // untouched.
    writeText(data_ + "/RESULT/K31/PCSEL001.COD", "72036758");
    ImportSummary s;
    QCOMPARE(import({in}, s), 0);
    // Four files are seen, bad.csv included. Two issues have prices, out of three listed. There
    // are three days, the 25th to the 27th. The 5 rows are 3 from 7203 and 2 from 6758, and the
    // data date is the newest day.
    QCOMPARE(s.files.size(), size_t(4));
    QCOMPARE(s.issues, 2);
    QCOMPARE(s.listedIssues, 3);
    QCOMPARE(s.days, 3);
    QCOMPARE(s.dataDate, 20260527);
    QCOMPARE(s.rows, 5);
    QCOMPARE(s.log.count(Reject::UnknownFormat), 1);

    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    // Dates run newest first: index 0 is the 27th and index 2 the 25th. The week and month dates
    // start at their own offsets, and the newest week and month each end on the 27th.
    QCOMPARE(db->dates().Dates[0], 20260527);
    QCOMPARE(db->dates().Dates[2], 20260525);
    QCOMPARE(db->dates().Dates[quor::kWeekDatesStart], 20260527);
    QCOMPARE(db->dates().Dates[quor::kMonthDatesStart], 20260527);
    QCOMPARE(int(db->attributes().Attributes[7203]), 1);
    QCOMPARE(int(db->attributes().Attributes[2914]), 2);
    quor::IndexRecord index{};
    // 6758's day bars also come newest first: the 27th closes 3540, then the 26th closes 3520.
    QCOMPARE(db->indexRecord(6758, index), 0);
    QVERIFY(index.DataNo > 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(count, uint16_t(2)); // listed a day later than 7203
    QCOMPARE(bars[0].Close, uint16_t(3540));
    QCOMPARE(bars[1].Close, uint16_t(3520));
    QCOMPARE(db->indexRecord(2914, index), 0);
    QCOMPARE(index.DataNo, int16_t(0)); // listed, but no prices
    char name[21] = {};
    db->name(7203, name);
    // The stored name is compared byte for byte in the store's own encoding.
    QCOMPARE(QByteArray(name), QByteArray("\x83\x67\x83\x88\x83\x5E\x8E\xA9\x93\xAE\x8E\xD4"));
    // Band set 1 is the exchange's table; there is no set 2.
    const quor::PriceLimitTable& limits = db->priceLimits();
    QCOMPARE(int(limits.BandCount1), 30);
    QCOMPARE(int(limits.BandCount2), 0);
    QCOMPARE(limits.BandBound1[0], 100);
    QCOMPARE(limits.BandWidth1[0], 30);
    QCOMPARE(limits.BandBound1[16], 100000);
    QCOMPARE(limits.BandWidth1[16], 15000);
    // Membership files hold four-character codes in code order, ended by 9999. 6758 and 7203 share
    // one file, 2914 is in another, and a file with no issues holds only 9999.
    QCOMPARE(readBytes(data_ + "/Data/TOSYO1A.DAT"), QByteArray("675872039999"));
    QCOMPARE(readBytes(data_ + "/Data/TOSYO1B.DAT"), QByteArray("29149999"));
    QCOMPARE(readBytes(data_ + "/Data/TOSHIN.DAT"), QByteArray("9999"));
    // Sibling tools' lists are not touched, and no temporary file is left.
    QCOMPARE(readBytes(data_ + "/RESULT/K31/PCSEL001.COD"), QByteArray("72036758"));
    // The store is written under market.db.import and the membership files under .new names, so
    // neither kind of leftover may remain after a finished import.
    QVERIFY(!QFile::exists(data_ + "/market.db.import"));
    QVERIFY(QDir(data_ + "/Data").entryList({"*.new"}, QDir::Files).isEmpty());
}

void TestImportRun::secondImportAddsDays()
{
    const QString in = dir_->filePath("in");
    writeText(in + "/a/7203.T.csv", "Date,Open,High,Low,Close,Volume\n"
                                    "2026-05-25,3000,3010,2990,3000,1000\n2026-05-26,3000,3010,2990,3005,1000\n"
                                    "2026-05-27,3005,3020,3000,3010,1000\n");
    // Two separate folders, both given to one import.
    writeText(in + "/b/6758.T.csv", "Date,Open,High,Low,Close,Volume\n2026-05-27,500,510,490,505,10\n");
    ImportSummary s;
    QCOMPARE(import({in + "/a", in + "/b"}, s), 0);
    // The first import finds no store to merge with.
    QVERIFY(!s.mergedOldStore);
    // Newer days of one issue, and one day read again with other prices.
    writeText(in + "/c/7203.T.csv", "Date,Open,High,Low,Close,Volume\n"
                                    "2026-05-27,3005,3030,3000,3020,1000\n2026-05-28,3020,3040,3010,3030,1000\n"
                                    "2026-05-29,3030,3050,3020,3040,1000\n");
    // The second import merges with the store. There are five days, the 25th to the 29th, of which
    // the 28th and 29th are new. Both issues remain although this input holds only 7203.
    QCOMPARE(import({in + "/c"}, s), 0);
    QVERIFY(s.mergedOldStore);
    QCOMPARE(s.days, 5);
    QCOMPARE(s.addedDays, 2);
    QCOMPARE(s.issues, 2);
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    QCOMPARE(db->dates().Dates[0], 20260529);
    quor::IndexRecord index{};
    QCOMPARE(db->indexRecord(7203, index), 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(count, uint16_t(5));
    // Newest first: the 27th now closes 3020 from the second import, replacing the 3010 of the
    // first.
    const uint16_t closes[] = {3040, 3030, 3020, 3005, 3000};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(bars[size_t(i)].Close, closes[i]);
    // 6758 did not trade on the new days: bars at its last close, volume 0.
    QCOMPARE(db->indexRecord(6758, index), 0);
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    // For 6758, the 27th is its real bar and the 28th and 29th are filled; bars[0] is the 29th.
    QCOMPARE(count, uint16_t(3));
    QCOMPARE(bars[0].Close, uint16_t(505));
    QCOMPARE(bars[0].Volume, uint16_t(0));
    QCOMPARE(bars[2].Volume, uint16_t(10));
}

void TestImportRun::secondImportKeepsOlderWeeksAndMonths()
{
    // More days than the store keeps: its weeks and months reach further back.
    QByteArray first = "Date,Open,High,Low,Close,Volume\n";
    // Roughly 1,200 weekdays, more than the store keeps as day bars, as the check below asserts.
    const std::vector<int32_t> days = weekdays(20211001, 20260527);
    for (size_t i = 0; i < days.size(); ++i)
        first += QString::asprintf("%s,%d,%d,%d,%d,%d\n", qPrintable(iso(days[i])), 1000 + int(i % 200),
                                   1010 + int(i % 200), 990 + int(i % 200), 1000 + int(i % 200), 1000 + int(i % 37))
                     .toLatin1();
    writeText(dir_->filePath("a/7203.T.csv"), first);
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("a")}, s), 0);
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    const quor::DateTableRecord before = db->dates();
    QVERIFY(before.Dates[quor::kDayBars - 1] > days.front()); // the oldest days are gone
    // Return codes are ignored here. kWeekBars is used as the capacity for both weeks and months.
    // The index is looked up on each call, so after reopening it reads the new store's record.
    auto periodBars = [&](int period, uint16_t& count) {
        std::vector<quor::BarRecord> bars(quor::kWeekBars);
        quor::IndexRecord index{};
        db->indexRecord(7203, index);
        db->bars(index.DataNo, period, bars.data(), quor::kWeekBars, count);
        return bars;
    };
    uint16_t weeks = 0, months = 0;
    const auto oldWeeks = periodBars(2, weeks);
    const auto oldMonths = periodBars(3, months);
    QVERIFY(weeks > 230);
    QVERIFY(months > 55);
    // The handle is dropped before the next import. Reads through a handle opened before a
    // replacement are refused (see openStoreNeverReadsAReplacement), so the store is opened again
    // below.
    db.reset();

    writeText(dir_->filePath("b/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-28,1100,1120,1090,1110,1000\n");
    // May 28 2026 is a Thursday, in the same week and month as Wednesday the 27th.
    QCOMPARE(import({dir_->filePath("b")}, s), 0);
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    uint16_t weeksAfter = 0, monthsAfter = 0;
    const auto newWeeks = periodBars(2, weeksAfter);
    const auto newMonths = periodBars(3, monthsAfter);
    QCOMPARE(weeksAfter, weeks); // the 28th falls in the newest week and month
    QCOMPARE(monthsAfter, months);
    QCOMPARE(db->dates().Dates[quor::kWeekDatesStart], 20260528); // the newest week now ends on the 28th
    // Starting at 1 skips the newest week, the only one the 28th changes. Every older week keeps
    // its date, close and volume.
    for (int i = 1; i < weeks; ++i)
        QCOMPARE(db->dates().Dates[quor::kWeekDatesStart + i], before.Dates[quor::kWeekDatesStart + i]);
    for (int i = 1; i < weeks; ++i) {
        QCOMPARE(newWeeks[size_t(i)].Close, oldWeeks[size_t(i)].Close);
        QCOMPARE(newWeeks[size_t(i)].Volume, oldWeeks[size_t(i)].Volume);
    }
    for (int i = 1; i < months; ++i)
        QCOMPARE(newMonths[size_t(i)].High, oldMonths[size_t(i)].High);
    QCOMPARE(newWeeks[0].Close, uint16_t(1110));
}

void TestImportRun::replacesAStoreItDidNotWrite()
{
    // The store comes from the demo generator rather than from an import: 20 issues over 60 days.
    demo::DemoOptions options;
    options.issues = 20;
    options.days = 60;
    QVERIFY(demo::generateDemoMarket(data_.toStdString(), options));
    // A registry file from another tool, kept to compare after the import.
    const QByteArray lists = readBytes(data_ + "/REGISTRY/K39/CREGIST.001");
    writeText(dir_->filePath("in/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("in")}, s), 0);
    // Replaced rather than merged: only the imported issue remains, and the date table starts at
    // the 27th.
    QVERIFY(s.replacedOtherStore);
    QVERIFY(!s.mergedOldStore);
    QCOMPARE(s.issues, 1);
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    QCOMPARE(db->dates().Dates[0], 20260527);
    QCOMPARE(readBytes(data_ + "/REGISTRY/K39/CREGIST.001"), lists);
}

void TestImportRun::strictAndFailuresChangeNothing()
{
    writeText(dir_->filePath("in/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("in")}, s), 0);
    // Over 1000 bytes shows that a real store was read, rather than one of storeImage's short
    // markers.
    const QByteArray before = storeImage(data_);
    QVERIFY(before.size() > 1000);

    // The second row's high of 2020 lies below its low of 3000.
    writeText(dir_->filePath("bad/6758.T.csv"), "Date,Open,High,Low,Close,Volume\n"
                                                "2026-05-28,3005,3020,3000,3010,1000\n2026-05-29,3005,2020,3000,3010,1000\n");
    // With strict set, one bad row fails the whole import with 1.
    QCOMPARE(import({dir_->filePath("bad")}, s, true), 1);
    QCOMPARE(s.log.count(Reject::HighBelowLow), 1);
    QCOMPARE(storeImage(data_), before);
    // Nothing readable at all, and a path that does not exist.
    writeText(dir_->filePath("empty/notes.txt"), "nothing here\n");
    // A folder holding only a file of no known format, and then a path that does not exist: both
    // fail with 1 and leave the store as it was.
    QCOMPARE(import({dir_->filePath("empty")}, s), 1);
    QCOMPARE(import({dir_->filePath("missing")}, s), 1);
    QCOMPARE(storeImage(data_), before);
    // Without --strict the bad row is skipped and the rest imported.
    QCOMPARE(import({dir_->filePath("bad")}, s), 0);
    QCOMPARE(s.days, 2);
    QVERIFY(storeImage(data_) != before);
}

void TestImportRun::killedImportLeavesOldStore()
{
    // The folder holds an earlier import.
    writeText(dir_->filePath("old/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n"
                                                "2026-05-26,3000,3010,2990,3000,1000\n2026-05-27,3005,3020,3000,3010,1000\n");
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("old")}, s), 0);
    const QByteArray before = storeImage(data_);
    QVERIFY(before.size() > 1000);

    // A many-issues file large enough that reading and writing take a while.
    std::string big = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    const std::vector<int32_t> days = weekdays(20250101, 20260527);
    // The estimate is days × 300 codes × about 56 bytes a row.
    big.reserve(days.size() * 300 * 56);
    char row[128];
    for (int32_t d : days) {
        const QByteArray date = iso(d).toLatin1();
        for (int code = 2000; code < 2300; ++code) {
            // "%d0" appends a zero to make five-character codes, so 2000 is written as 20000.
            const int n = std::snprintf(row, sizeof row, "%s,%d0,%d,%d,990,%d,0,0,%d,1,1.0\n", date.constData(), code,
                                        1000 + code % 7, 1010 + code % 9, 1000 + d % 11, 1000 + d % 13);
            big.append(row, size_t(n));
        }
    }
    // About 360 weekdays × 300 codes, some 108,000 rows.
    const QString input = dir_->filePath("big.csv");
    writeText(input, QByteArray::fromStdString(big));
    big.clear();

    // A kill point waits either for a time or for the new store's temporary file to reach a size.
    struct Point {
        const char* what;
        int afterMs;          // kill after this long, or
        qint64 whenTempBytes; // once the new store has this many bytes (-1: not used)
    };
    // The points are: 100 ms after start, while reading; the moment market.db.import exists (0
    // bytes is enough); and once it holds 128 KiB.
    const Point points[] = {{"while reading", 100, -1}, {"once writing began", 0, 0}, {"part way through writing", 0, 128 * 1024}};
    int killedWhileWriting = 0;
    for (const Point& point : points) {
        QProcess process;
        process.start(QCoreApplication::applicationDirPath() + "/velkora-import",
                      {"--data", data_, input});
        QVERIFY2(process.waitForStarted(5000), point.what);
        QElapsedTimer clock;
        clock.start();
        bool fire = false;
        // Polls every 0.5 ms for up to 20 s, stopping early if the process has exited.
        while (!fire && process.state() == QProcess::Running && clock.elapsed() < 20000) {
            if (point.whenTempBytes < 0) {
                fire = clock.elapsed() >= point.afterMs;
            } else {
                const QFileInfo temp(data_ + "/market.db.import");
                fire = temp.exists() && temp.size() >= point.whenTempBytes;
            }
            if (!fire)
                QThread::usleep(500);
        }
        const bool running = process.state() == QProcess::Running;
        // SIGKILL cannot be caught, so the import gets no chance to clean up. That is the case the
        // old store must survive.
        if (running)
            ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY2(process.waitForFinished(10000), point.what);
        // An import that finished before it could be killed is no kill test.
        QVERIFY2(running && process.exitStatus() == QProcess::CrashExit, point.what);
        killedWhileWriting += point.whenTempBytes >= 0;
        // After each kill the store reads exactly as before.
        QCOMPARE(storeImage(data_), before);
    }
    // Counts the points tied to the temporary file. The check above returns on any point the
    // process outran, so reaching here means both of these kills happened while the import ran.
    QCOMPARE(killedWhileWriting, 2);
    // The next import clears what a killed one left.
    QCOMPARE(import({dir_->filePath("old")}, s), 0);
    QVERIFY(!QFile::exists(data_ + "/market.db.import"));
}

void TestImportRun::openStoreNeverReadsAReplacement()
{
    writeText(dir_->filePath("a/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("a")}, s), 0);
    std::shared_ptr<const quorstd::MarketDatabase> old;
    // The handle and the index record both come from the first store.
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), old), 0);
    quor::IndexRecord index{};
    QCOMPARE(old->indexRecord(7203, index), 0);

    // A new store with another issue first in code order, so data numbers move.
    writeText(dir_->filePath("b/1301.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-28,100,110,90,105,10\n");
    writeText(dir_->filePath("b/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-28,3005,3020,3000,3015,1000\n");
    QCOMPARE(import({dir_->filePath("b")}, s), 0);

    // Reads after the replacement (several threads at once need more than the
    // one pooled connection) are refused until the store is opened again; they
    // never read another issue's bars from the new file.
    std::atomic<int> wrong{0}, reads{0}, failed{0};
    // 8 threads × 200 reads make 1600. A read counts as failed when refused, and as wrong when it
    // succeeds without returning the old store's single bar closing 3010.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            std::vector<quor::BarRecord> bars(quor::kDayBars);
            for (int i = 0; i < 200; ++i) {
                uint16_t count = 0;
                if (old->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count) != 0)
                    ++failed;
                else if (count != 1 || bars[0].Close != 3010)
                    ++wrong;
                ++reads;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Every read was refused and none was served from the new file.
    QCOMPARE(reads.load(), 1600);
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(failed.load(), 1600);
    std::shared_ptr<const quorstd::MarketDatabase> reopened;
    // A fresh open sees the new store, where 7203 closes 3015.
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), reopened), 0);
    QCOMPARE(reopened->indexRecord(7203, index), 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    QCOMPARE(reopened->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(bars[0].Close, uint16_t(3015));
}

void TestImportRun::listShowsTheImport()
{
    // 7203: flat at 3000, a high of 3500 in February and of 3600 the year
    // before, then a close at the limit up (3000 + 700). 6758: a 1:2 split on
    // the latest day (factor 0.5).
    const std::vector<int32_t> days = weekdays(20251201, 20260527);
    QByteArray toyota = "Date,Open,High,Low,Close,Volume\n";
    QByteArray sony = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    for (size_t i = 0; i < days.size(); ++i) {
        const int32_t d = days[i];
        const bool last = i + 1 == days.size();
        // The high is 3500 on February 10, 3600 on December 15 2025, 3700 on the last day and 3010
        // otherwise. The close is 3000 except 3700 on the last day.
        const int high = d == 20260210 ? 3500 : d == 20251215 ? 3600 : last ? 3700 : 3010;
        toyota += QString::asprintf("%s,3000,%d,2990,%d,1500000\n", qPrintable(iso(d)), high, last ? 3700 : 3000)
                      .toLatin1();
        // 67580 is 6758 in the five-character form. The last day's prices are about half the
        // others and carry factor 0.5.
        sony += QString::asprintf("%s,67580,%d,%d,%d,%d,0,0,20000,1,%s\n", qPrintable(iso(d)), last ? 505 : 1000,
                                  last ? 515 : 1010, last ? 500 : 990, last ? 510 : 1000, last ? "0.5" : "1.0")
                    .toLatin1();
    }
    const QString in = dir_->filePath("in");
    writeText(in + "/7203.T.csv", toyota);
    writeText(in + "/prices.csv", sony);
    // This table adds a margin column: 7203 is marked, 6758's cell is empty, hence their different
    // ColMark values below.
    writeText(in + "/list.csv",
              "日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分,"
              "貸借信用区分\n"
              "20260529,7203,トヨタ自動車,プライム（内国株式）,3700,輸送用機器,6,自動車・輸送機,1,TOPIX Core30,貸借銘柄\n"
              "20260529,6758,ソニーグループ,プライム（内国株式）,3650,電気機器,9,電機・精密,2,TOPIX Core30,\n");
    // The real executables run as children, so the check covers their command lines and output.
    const Run imported = runTool("velkora-import", {"--data", data_, in});
    QVERIFY2(imported.status == 0, imported.err.constData());
    QVERIFY(imported.out.contains("data date 2026-05-27"));

    // velkora-rows prints a header line of column names and one line per code, in the order asked.
    const Run rows = runTool("velkora-rows", {"--data", data_, "--codes", "7203,6758"});
    QVERIFY2(rows.status == 0, rows.err.constData());
    const QList<QByteArray> lines = rows.out.split('\n');
    QVERIFY(lines.size() >= 3);
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    // Looks a cell up by its column name. It gives "?" when the header lacks the name or the line
    // is short. Cells keep their padding, so the comparisons include the spaces.
    auto cell = [&](int line, const char* name) {
        const QList<QByteArray> fields = lines[line].trimmed().split(',');
        const qsizetype at = header.indexOf(name);
        return at >= 0 && at < fields.size() ? QString::fromUtf8(fields[at]) : QString("?");
    };
    QCOMPARE(cell(1, "ColCode").trimmed(), QStringLiteral("7203"));
    QCOMPARE(cell(1, "ColMark"), QStringLiteral("大**"));
    QCOMPARE(cell(1, "ColName"), QStringLiteral("トヨタ自動車"));
    QCOMPARE(cell(1, "ColClose"), QStringLiteral("  3700"));
    // The change is 3700 − 3000 = 700 against the previous close.
    QCOMPARE(cell(1, "ColChange"), QStringLiteral("   700"));
    QCOMPARE(cell(1, "ColCloseFlag"), QStringLiteral("1"));        // limit up: width 700 below 5,000 yen
    QCOMPARE(cell(1, "ColPeriodHigh"), QStringLiteral("  3500"));  // this year's window only
    QCOMPARE(cell(1, "ColPeriodHighMonth"), QStringLiteral("02"));
    QCOMPARE(cell(1, "ColUnit").trimmed(), QStringLiteral("百株"));
    QCOMPARE(cell(2, "ColCode").trimmed(), QStringLiteral("6758"));
    QCOMPARE(cell(2, "ColMark"), QStringLiteral("大 "));
    QCOMPARE(cell(2, "ColChange"), QStringLiteral("    10")); // 510 - 1000 x 0.5
    QCOMPARE(cell(2, "CellAdjustTag"), QStringLiteral("3"));
    QCOMPARE(cell(2, "ColCloseFlag"), QStringLiteral("0"));
}

void TestImportRun::walkGoesOnAndNamesWhatItLeavesOut()
{
    const QString in = dir_->filePath("in");
    const QByteArray day = "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n";
    writeText(in + "/a/1301.T.csv", day);
    writeText(in + "/b/1332.T.csv", day);   // a folder nobody may read
    writeText(in + "/c/1333.T.csv", day);
    writeText(in + "/c/1334.T.csv", day);   // a file nobody may read
    writeText(in + "/d/1376.T.csv", day);
    writeText(dir_->filePath("outside/1377.T.csv"), day);
    QVERIFY(testsupport::makeFifo(in + "/e.csv"));
    makeLink("../outside", in + "/linked");  // followed
    makeLink(".", in + "/loop");             // back to a folder already read
    makeLink("missing.csv", in + "/dangling.csv");
    QDir().mkpath(data_);
    // The temporary folder is set to 0755 and the data folder to 0777, so the unprivileged child
    // can reach the inputs and write the store.
    setMode(dir_->path(), 0755);
    setMode(data_, 0777);
    // Mode 0 makes the folder and the file unreadable to anyone but root, which is why the import
    // runs unprivileged.
    setMode(in + "/b", 0);
    setMode(in + "/c/1334.T.csv", 0);

    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {in.toStdString()};
    const Outcome o = importUnprivileged(options, in);
    // b's mode is restored at once, so later steps and the temporary folder's removal can enter
    // it.
    setMode(in + "/b", 0755);
    if (o.status == kChildCannotReach)
        QSKIP("the temporary folder cannot be reached by an unprivileged user");
    const QString summary = QString::fromStdString(o.summary);
    // ImportedWithoutSome is the status of an import that went ahead with entries left out.
    QVERIFY2(o.status == ImportedWithoutSome, qPrintable(summary + QString::fromStdString(o.error)));
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    // 1377 lies outside the walked folder and is reached only through the followed link.
    for (uint16_t code : {1301, 1333, 1376, 1377}) {
        quor::IndexRecord index{};
        QVERIFY2(db->indexRecord(code, index) == 0 && index.DataNo > 0, qPrintable(QString::number(code)));
    }
    // Each left-out line names the path and the reason. The closing line gives a count of 3.
    for (const QString& line : {"  left out: " + in + "/b (cannot read the folder: Permission denied)\n",
                                "  left out: " + in + "/c/1334.T.csv (cannot read: Permission denied)\n",
                                "  left out: " + in + "/dangling.csv (cannot read: No such file or directory)\n",
                                "  left out: " + in + "/e.csv (not a regular file (a FIFO))\n",
                                "  left out: " + in + "/loop (a link to a folder already read)\n",
                                "Imported into " + data_ + ", without 3 entries that could not be read (listed above)\n"})
        QVERIFY2(summary.contains(line), qPrintable(summary));

    // --strict stops there and changes nothing.
    const QByteArray before = storeImage(data_);
    // b is closed again so the strict run meets the same unreadable folder.
    options.strict = true;
    setMode(in + "/b", 0);
    const Outcome strict = importUnprivileged(options, in);
    setMode(in + "/b", 0755);
    QCOMPARE(strict.status, int(NothingReplaced));
    QCOMPARE(storeImage(data_), before);
}

void TestImportRun::namedPathThatCannotBeRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.csv" << "No such file or directory";
    // loop.csv is a link to itself, so opening it fails with ELOOP, whose message is the reason
    // given.
    QTest::newRow("link loop") << "loop.csv" << "Too many levels of symbolic links";
    QTest::newRow("FIFO") << "fifo.csv" << "not a regular file (a FIFO)";
}

void TestImportRun::namedPathThatCannotBeRead()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Both are created for every row, so each row sees the same folder.
    makeLink("loop.csv", dir_->filePath("loop.csv"));
    QVERIFY(testsupport::makeFifo(dir_->filePath("fifo.csv")));
    const QString path = dir_->filePath(name);
    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {path.toStdString()};
    Outcome o;
    QVERIFY(testsupport::returnsWithoutBlocking([&] { o = importAs(options); }, path));
    // A path named directly that cannot be read stops the whole import, unlike entries left out
    // during a walk.
    QCOMPARE(o.status, int(NothingReplaced));
    QCOMPARE(QString::fromStdString(o.error), "cannot read " + path + ": " + reason);
}

void TestImportRun::inputFileReadsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: read
    QTest::newRow("regular") << "7203.T.csv" << "";
    QTest::newRow("empty") << "empty.csv" << "";
    QTest::newRow("missing") << "missing.csv" << "No such file or directory";
    QTest::newRow("folder") << "folder" << "not a regular file (a folder)";
    QTest::newRow("FIFO") << "fifo.csv" << "not a regular file (a FIFO)";
    QTest::newRow("link to a FIFO") << "fifo-link.csv" << "not a regular file (a FIFO)";
}

void TestImportRun::inputFileReadsOnlyRegularFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // "Date\n" is no valid price file. InputFile only reads bytes, so it comes back exactly as
    // written.
    writeText(dir_->filePath("7203.T.csv"), "Date\n");
    writeText(dir_->filePath("empty.csv"), "");
    QDir().mkpath(dir_->filePath("folder"));
    QVERIFY(testsupport::makeFifo(dir_->filePath("fifo.csv")));
    // A link is judged by its target, so the link to the FIFO is refused as a FIFO.
    makeLink("fifo.csv", dir_->filePath("fifo-link.csv"));
    const QString path = dir_->filePath(name);
    std::string message, bytes;
    bool ok = false;
    QVERIFY(testsupport::returnsWithoutBlocking(
        [&] {
            // ok, error and bytes are copied out while the InputFile still exists; bytes are
            // copied into a std::string the test owns.
            const InputFile file(path.toStdString());
            ok = file.ok();
            message = file.error();
            bytes = std::string(file.bytes());
        },
        dir_->filePath("fifo.csv")));
    // On error, the message is "cannot read PATH: reason" and no bytes come back. On success, the
    // message is empty and the bytes equal the file.
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(QString::fromStdString(message), error.isEmpty() ? QString() : "cannot read " + path + ": " + error);
    QCOMPARE(QByteArray::fromStdString(bytes), error.isEmpty() ? readBytes(path) : QByteArray());
}

void TestImportRun::folderThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("message");
    QTest::newRow("another import holds the lock") << "held" << "another import or update is writing DATA";
    QTest::newRow("the lock's name is a folder") << "folder" << "cannot write in DATA: Is a directory";
    QTest::newRow("a read-only folder") << "read-only" << "cannot write in DATA: Permission denied";
}

void TestImportRun::folderThatCannotBeWritten()
{
    QFETCH(QString, why);
    QFETCH(QString, message);
    writeText(dir_->filePath("in/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    QDir().mkpath(data_);
    // The lock file sits next to the store in the data folder.
    const QString lock = data_ + "/market.db.import-lock";
    // 0755 on the temporary folder lets the unprivileged child enter it.
    setMode(dir_->path(), 0755);
    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {dir_->filePath("in").toStdString()};
    int held = -1;
    Outcome o;
    if (why == "held") {
        // flock locks belong to the open file description, so the import's own open and flock of
        // this file conflicts even within this process. LOCK_NB makes the test's own lock fail at
        // once rather than wait.
        held = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
        o = importAs(options);
        ::close(held);
    } else if (why == "folder") {
        // With a folder at the lock's name, opening it for writing fails with EISDIR.
        QDir().mkpath(lock);
        o = importAs(options);
    } else {
        // 0555 lets no one but root create files in the data folder, so the import runs
        // unprivileged.
        setMode(data_, 0555);
        o = importUnprivileged(options, dir_->filePath("in"));
    }
    if (o.status == kChildCannotReach)
        QSKIP("the temporary folder cannot be reached by an unprivileged user");
    QCOMPARE(o.status, int(NothingReplaced));
    QCOMPARE(QString::fromStdString(o.error), QString(message).replace("DATA", data_));
    // The summary is rendered even when the import fails.
    QVERIFY(!o.summary.empty());
    // No store is created in any of the three cases.
    QVERIFY(!QFile::exists(data_ + "/market.db"));
}

void TestImportRun::fullDiskIsNamed()
{
    // /dev/full is a Linux device whose every write fails with ENOSPC.
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    writeText(dir_->filePath("a/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    writeText(dir_->filePath("b/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-28,3005,3020,3000,3010,1000\n");
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("a")}, s), 0);
    const QByteArray before = storeImage(data_);
    // A membership file written to a full disk.
    makeLink("/dev/full", data_ + "/Data/MEISYO.DAT.new");
    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {dir_->filePath("b").toStdString()};
    const Outcome o = importAs(options);
    QCOMPARE(o.status, int(NothingReplaced));
    QCOMPARE(QString::fromStdString(o.error),
             "cannot write " + data_ + "/Data/MEISYO.DAT.new: No space left on device; nothing was replaced");
    QVERIFY(QString::fromStdString(o.summary).contains("Import failed: nothing in " + data_ + " was changed\n"));
    QCOMPARE(storeImage(data_), before);
}

void TestImportRun::archiveReadsAsItsFiles()
{
    // With a one-issue file whose code comes from its name, in a folder named
    // in Japanese (flagged UTF-8 in the zip).
    const QList<ZipEntry> entries = stooqEntries()
                                    + QList<ZipEntry>{{"日本株/6758.T.csv",
                                                       "Date,Open,High,Low,Close,Volume\n"
                                                       "2026-04-30,3500,3550,3480,3520,5000000\n",
                                                       {}}};
    // The same entries as plain files under folder/, for the reference import.
    for (const ZipEntry& e : entries)
        writeText(dir_->filePath("folder/" + e.path), e.bytes);
    const QString zip = dir_->filePath("d_jp_txt.zip");
    // The zip adds a link entry that the folder lacks.
    writeZip(zip, entries + QList<ZipEntry>{{"data/daily/jp/latest.txt", {}, "tse stocks/1/1301.jp.txt"}});
    // Told by its content, not its name.
    const QString renamed = dir_->filePath("download");
    // A copy with no extension, which is told apart only by its content.
    QVERIFY(QFile::copy(zip, renamed));

    ImportSummary fromFolder;
    QCOMPARE(import({dir_->filePath("folder")}, fromFolder), 0);
    const QByteArray folderImage = storeImage(data_);
    for (const QString& archive : {zip, renamed}) {
        // Each archive import starts from no data folder, as the folder import did, so the images
        // compare.
        QVERIFY(QDir(data_).removeRecursively());
        ImportSummary fromZip;
        ImportOptions options;
        options.dataFolder = data_.toStdString();
        options.paths = {archive.toStdString()};
        std::string error;
        // Under the C locale (no LANG, as under cron) as well.
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        // The zip is read under the "C" locale and the renamed copy under the caller's locale.
        std::setlocale(LC_ALL, archive == zip ? "C" : locale.c_str());
        const int status = runImport(options, fromZip, error);
        std::setlocale(LC_ALL, locale.c_str());
        QCOMPARE(status, 0);
        QCOMPARE(storeImage(data_), folderImage);
        QCOMPARE(fromZip.rows, fromFolder.rows);
        // Five issues: the four Stooq files plus 6758.
        QCOMPARE(fromZip.issues, 5);
        QCOMPARE(fromZip.log.count(Reject::UnknownFormat), 1);
        const QString summary = QString::fromStdString(summaryText(fromZip, options.dataFolder));
        // Entries appear as ARCHIVE:ENTRY. The link entry is listed as left out, yet the status is
        // 0 and the closing line carries no count.
        for (const QString& line :
             {"  " + archive + ":data/daily/jp/tse stocks/2/7203.jp.txt: daily prices, many issues (<TICKER>,",
              "  " + archive + ":日本株/6758.T.csv: daily prices, one issue (Date,",
              "  " + archive + ":data/readme.txt: unknown format (the header matches no known format)\n",
              "  left out: " + archive + ":data/daily/jp/latest.txt (not a regular file (a link))\n",
              "Imported into " + data_ + "\n"})
            QVERIFY2(summary.contains(line), qPrintable(summary));
    }
}

void TestImportRun::damagedArchive_data()
{
    QTest::addColumn<QString>("compression");
    QTest::addColumn<QList<int>>("imported"); // the codes read
    QTest::addColumn<QString>("leftOut");     // the line's start (ZIP: the archive)
    // Cut inside the third entry's data, as a download that broke off: the
    // entries before it are read, the archive is listed.
    QTest::newRow("cut short") << "deflate" << QList<int>{1301, 1332} << "ZIP (cannot read: ";
    // Changed bytes in a stored entry: its checksum fails, the others are read.
    QTest::newRow("changed bytes") << "store" << QList<int>{1301, 1332, 1305}
                                   << "ZIP:data/daily/jp/tse stocks/2/7203.jp.txt (cannot read: ";
}

void TestImportRun::damagedArchive()
{
    QFETCH(QString, compression);
    QFETCH(QList<int>, imported);
    QFETCH(QString, leftOut);
    const QString zip = dir_->filePath("d_jp_txt.zip");
    writeZip(zip, stooqEntries(), qPrintable(compression));
    QByteArray bytes = readBytes(zip);
    // 100 bytes past the first occurrence of the third entry's name, which is in its local header,
    // lands in that entry's data. third > 100 shows the name was found, since a miss gives -1 +
    // 100 = 99.
    const qsizetype third = bytes.indexOf("data/daily/jp/tse stocks/2/7203.jp.txt") + 100;
    QVERIFY(third > 100);
    if (compression == "deflate") {
        // Deflate case: the file is cut there, losing that entry's remainder, the entries after it
        // and the central directory.
        bytes.truncate(third);
    } else {
        // Store case: 16 raw data bytes are XORed with 0x5A, so that entry's checksum no longer
        // matches.
        for (qsizetype i = third; i < third + 16; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
    }
    writeText(zip, bytes);
    // A store holding 9984 exists first, so the strict failure can be checked against it.
    writeText(dir_->filePath("old/9984.jp.txt"), stooqFile(9984, 5000));
    ImportSummary s;
    QCOMPARE(import({dir_->filePath("old")}, s), 0);
    const QByteArray before = storeImage(data_);

    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {zip.toStdString()};
    options.strict = true;
    // With strict, the first unreadable entry stops the import.
    const Outcome strict = importAs(options);
    QCOMPARE(strict.status, int(NothingReplaced));
    QCOMPARE(QString::fromStdString(strict.error),
             "stopped at the first entry that could not be read (--strict); nothing was replaced");
    QCOMPARE(storeImage(data_), before);

    options.strict = false;
    const Outcome o = importAs(options);
    const QString summary = QString::fromStdString(o.summary);
    QVERIFY2(o.status == ImportedWithoutSome, qPrintable(summary + QString::fromStdString(o.error)));
    QVERIFY2(summary.contains("Imported into " + data_ + ", without 1 entry that could not be read (listed above)\n"),
             qPrintable(summary));
    QVERIFY2(summary.contains("  left out: " + leftOut.replace("ZIP", zip)), qPrintable(summary));
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    // Each code has prices exactly when the row lists it as read.
    for (int code : {1301, 1332, 7203, 1305}) {
        quor::IndexRecord index{};
        const bool read = db->indexRecord(uint16_t(code), index) == 0 && index.DataNo > 0;
        QVERIFY2(read == imported.contains(code), qPrintable(QString::number(code)));
    }
}

void TestImportRun::oversizedArchive_data()
{
    QTest::addColumn<quint64>("entryBytes");
    QTest::addColumn<quint64>("totalBytes");
    QTest::addColumn<bool>("sizeUnknown"); // read as a stream: the large entry's size is not given
    QTest::addColumn<quint64>("claimed");  // the size the large entry's headers give; 0: its own
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<int>("issues");
    // The length of one Stooq file, used as the basis of the total bound in the "in all" row.
    const quint64 file = quint64(stooqFile(1301, 3000).size());
    // An entry bound of 16 KiB under a total bound of 1 GiB. The large entry unpacks to at least
    // 64 KiB, while each Stooq entry is far smaller.
    QTest::newRow("an entry") << quint64(16 * 1024) << (quint64(1) << 30) << false << quint64(0)
                              << "ZIP:data/big/9984.jp.txt (unpacks to more than 16 KiB: not read, a guard against "
                                 "decompression bombs)"
                              << 4;
    QTest::newRow("an entry of no given size") << quint64(16 * 1024) << (quint64(1) << 30) << true << quint64(0)
                                               << "ZIP:data/big/9984.jp.txt (unpacks to more than 16 KiB: not "
                                                  "read, a guard against decompression bombs)"
                                               << 4;
    // Headers that claim 100 bytes for 4 MiB: unpacking stops past the claim,
    // however far the bound is.
    QTest::newRow("an entry beyond its claim") << (quint64(1) << 30) << (quint64(8) << 30) << false << quint64(100)
                                               << "ZIP:data/big/9984.jp.txt (unpacks to more than the 100 bytes its "
                                                  "header declares: not read, a guard against decompression bombs)"
                                               << 4;
    // The large entry comes third: the first two are read, nothing from it on.
    QTest::newRow("in all") << (quint64(1) << 30) << 3 * file << false << quint64(0)
                            << "ZIP (unpacks to more than " + QString::number(3 * file)
                                   + " bytes in all: not read from data/big/9984.jp.txt on, a guard against "
                                     "decompression bombs)"
                            << 2;
}

void TestImportRun::oversizedArchive()
{
    QFETCH(quint64, entryBytes);
    QFETCH(quint64, totalBytes);
    QFETCH(bool, sizeUnknown);
    QFETCH(quint64, claimed);
    QFETCH(QString, leftOut);
    QFETCH(int, issues);
    QByteArray big = stooqFile(9984, 5000);
    // Appends the rows, without the header, to itself until the text reaches 4 MiB when a claim is
    // patched in, or 64 KiB otherwise. Repeated rows compress to little.
    while (big.size() < (claimed ? 4 << 20 : 64 * 1024))
        big += big.mid(big.indexOf('\n') + 1); // repeated days, deflated to little
    QList<ZipEntry> entries = stooqEntries();
    // Inserted third, after 1301 and 1332.
    entries.insert(2, {"data/big/9984.jp.txt", big, {}});
    const QString zip = dir_->filePath("d_jp_txt.zip");
    writeZip(zip, entries);
    // The zip stays under 64 or 16 KiB, so only the unpacked size can trip the bounds.
    QVERIFY(QFileInfo(zip).size() < (claimed ? 64 : 16) * 1024);
    if (claimed) {
        // The uncompressed size in the local header, its data descriptor and
        // the central directory all say the claim.
        QByteArray bytes = readBytes(zip);
        const QByteArray name = "data/big/9984.jp.txt";
        // Writes a little-endian 32-bit value in place: 100 becomes the bytes 0x64, 0, 0, 0.
        const auto put32 = [&](qsizetype at, quint64 value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        // A zip local file header has 30 fixed bytes before the name, with the uncompressed size
        // at offset 22.
        const qsizetype local = bytes.indexOf(name) - 30;
        QVERIFY(local >= 0 && bytes.mid(local, 4) == "PK\x03\x04");
        put32(local + 22, claimed);
        // A central directory header has 46 fixed bytes before the name, with the uncompressed
        // size at offset 24.
        const qsizetype central = bytes.indexOf("PK\x01\x02" , local);
        const qsizetype entry = bytes.indexOf(name, central) - 46;
        QVERIFY(central > local && entry >= central && bytes.mid(entry, 4) == "PK\x01\x02");
        put32(entry + 24, claimed);
        // A data descriptor holds signature, CRC, compressed size and then uncompressed size at
        // offset 12. It is patched only when found before the next local header.
        const qsizetype descriptor = bytes.indexOf("PK\x07\x08", local);
        if (descriptor > local && descriptor < bytes.indexOf("PK\x03\x04", local + 4))
            put32(descriptor + 12, claimed);
        writeText(zip, bytes);
    }
    if (sizeUnknown) {
        // Without its central directory the archive is read entry by entry,
        // and an entry with a data descriptor gives its size only after its data.
        QByteArray bytes = readBytes(zip);
        const qsizetype local = bytes.indexOf("data/big/9984.jp.txt") - 30;
        // Bit 3 of the general-purpose flags at offset 6 means the sizes follow the data. Zeroing
        // the header's size and cutting the file at the first central directory header leave the
        // entry's size unknown until its data is read.
        QVERIFY(local >= 0 && (bytes[local + 6] & 0x08));
        bytes.replace(local + 22, 4, QByteArray(4, '\0'));
        bytes.truncate(bytes.indexOf("PK\x01\x02"));
        writeText(zip, bytes);
    }

    ImportOptions options;
    options.dataFolder = data_.toStdString();
    options.paths = {zip.toStdString()};
    // The bounds replace the defaults for this run only.
    options.zipLimits.entryBytes = entryBytes;
    options.zipLimits.totalBytes = totalBytes;
    ImportSummary summary;
    std::string error;
    const int status = runImport(options, summary, error);
    const QString text = QString::fromStdString(summaryText(summary, options.dataFolder));
    // Every row leaves something out, so each expects ImportedWithoutSome.
    QVERIFY2(status == ImportedWithoutSome, qPrintable(text + QString::fromStdString(error)));
    QCOMPARE(summary.issues, issues);
    QVERIFY2(text.contains("  left out: " + QString(leftOut).replace("ZIP", zip) + "\n"), qPrintable(text));
}

void TestImportRun::archiveEntryCodeIsItsOwn_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("entry");
    // The rows vary the archive's name and the folders around the entry, including a name with a
    // colon, the separator the summary uses between archive and entry.
    QTest::newRow("at the root of a zip named by a code") << "9984.zip" << "7203.T.csv";
    QTest::newRow("at the root of a zip named otherwise") << "download.zip" << "7203.T.csv";
    QTest::newRow("in a folder") << "9984.zip" << "prices/7203.T.csv";
    QTest::newRow("in a folder named by a code") << "9984.zip" << "6758/7203.jp.csv";
    QTest::newRow("a colon in a folder's name") << "9984.zip" << "a:b/7203.csv";
}

// A one-issue file in an archive takes its code from its own name, as the
// same file in a folder would: never from the archive's name.
void TestImportRun::archiveEntryCodeIsItsOwn()
{
    QFETCH(QString, archive);
    QFETCH(QString, entry);
    const QString zip = dir_->filePath(archive);
    writeZip(zip, {{entry, "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n", {}}});
    ImportSummary s;
    QCOMPARE(import({zip}, s), 0);
    // No rejects, and only 7203 is imported.
    QCOMPARE(s.log.total(), 0);
    QCOMPARE(s.issues, 1);
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    quor::IndexRecord index{};
    QVERIFY(db->indexRecord(7203, index) == 0 && index.DataNo > 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(count, uint16_t(1));
    QCOMPARE(bars[0].Close, uint16_t(3010));
    // Neither the archive's name nor a folder named by a code yields an issue with prices.
    for (uint16_t other : {9984, 6758})
        QVERIFY2(db->indexRecord(other, index) != 0 || index.DataNo <= 0, qPrintable(QString::number(other)));
}

void TestImportRun::commandRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QStringList>("paths"); // DIR: the temporary folder
    QTest::addColumn<bool>("storeIsFifo");   // the data folder's market.db is a FIFO
    QTest::addColumn<QString>("message");
    // DIR in each message is replaced by the temporary folder's path.
    const QString fifo = "cannot read DIR/fifo.csv: not a regular file (a FIFO)";
    // One path alone is first asked whether it is a store file to copy.
    QTest::newRow("a FIFO alone") << QStringList{"DIR/fifo.csv"} << false << fifo;
    QTest::newRow("a link to a FIFO alone") << QStringList{"DIR/fifo-link.csv"} << false
                                            << "cannot read DIR/fifo-link.csv: not a regular file (a FIFO)";
    QTest::newRow("a FIFO with a file") << QStringList{"DIR/in/7203.T.csv", "DIR/fifo.csv"} << false << fifo;
    // A store that is a FIFO is refused and left as it is.
    QTest::newRow("the store is a FIFO") << QStringList{"DIR/in/7203.T.csv"} << true
                                         << "the store DIR/data/market.db cannot be read (not a regular file (a "
                                            "FIFO)); it is left as it is";
}

// velkora-import itself, as a child with a time bound: a FIFO is refused at
// once (it would otherwise wait for a writer) and nothing is written.
void TestImportRun::commandRefusesWhatIsNoRegularFile()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, storeIsFifo);
    QFETCH(QString, message);
    writeText(dir_->filePath("in/7203.T.csv"), "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n");
    QVERIFY(testsupport::makeFifo(dir_->filePath("fifo.csv")));
    makeLink("fifo.csv", dir_->filePath("fifo-link.csv"));
    if (storeIsFifo) {
        QDir().mkpath(data_);
        QVERIFY(testsupport::makeFifo(data_ + "/market.db"));
    }
    QStringList arguments{"--data", data_};
    for (const QString& p : paths)
        arguments << QString(p).replace("DIR", dir_->path());
    const Run r = runTool("velkora-import", arguments, 20000);
    // The status and stderr both go into the failure text.
    QVERIFY2(r.status == int(NothingReplaced), qPrintable(QString::number(r.status) + " " + r.err));
    QVERIFY2(r.err.contains(QString(message).replace("DIR", dir_->path()).toUtf8()), r.err.constData());
    if (storeIsFifo) {
        struct stat st {};
        // The store is still a FIFO, and neither a temporary store nor the Data folder was
        // created.
        QVERIFY(::stat(QFile::encodeName(data_ + "/market.db").constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(!QFileInfo::exists(data_ + "/market.db.import"));
        QVERIFY(!QFileInfo::exists(data_ + "/Data"));
    } else {
        // When an input is refused, the data folder is never created.
        QVERIFY(!QFileInfo::exists(data_));
    }
}

// Names and values from an archive reach the terminal escaped: an entry named
// with ESC and newlines can neither clear the screen, set the window title nor
// forge a line of the summary.
void TestImportRun::outsideNamesReachTheTerminalEscaped()
{
    const QByteArray day = "Date,Open,High,Low,Close,Volume\n2026-05-27,3005,3020,3000,3010,1000\n";
    const QString zip = dir_->filePath("d.zip");
    // The entry names carry ESC sequences, newlines around a forged summary line, and a C1 control
    // written as UTF-8. many.csv has an escape in its code field, and the last, valid file lets
    // the import succeed.
    writeZip(zip, {{QString::fromUtf8("\x1b]0;owned\x07\x1b[2J\x1b[H.csv"), day, {}},
                   {QString::fromUtf8("x\nImported into /elsewhere\n\xc2\x9b" "2J.csv"), day, {}},
                   {"many.csv", "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                                "2026-05-27,\x1b[31m6758,1,1,1,1,0,0,1,1,1\n", {}},
                   {"prices/7203.T.csv", day, {}}});
    const Run r = runTool("velkora-import", {"--data", data_, zip});
    QVERIFY2(r.status == 0, r.err.constData());
    const QByteArray all = r.out + r.err;
    // Every byte of stdout and stderr must be a newline, or else at least 0x20 and not DEL. Bytes
    // of 0x80 and above pass, so UTF-8 text is allowed.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        QVERIFY2(c == '\n' || (c >= 0x20 && c != 0x7f), qPrintable(QString::number(i) + ": " + all));
        // 0xC2 followed by a byte from 0x80 to 0x9F is the UTF-8 form of the C1 controls U+0080 to
        // U+009F, so none may appear.
        QVERIFY2(!(c == 0xc2 && i + 1 < all.size() && static_cast<unsigned char>(all[i + 1]) < 0xa0),
                 qPrintable(QString::number(i)));
    }
    const QString out = QString::fromUtf8(r.out);
    // Only one line starts with "Imported into", so the line forged in the entry's name did not
    // become a line of its own.
    QCOMPARE(out.count(QRegularExpression("^Imported into", QRegularExpression::MultilineOption)), 1);
    for (const QString& part : {zip + ":\\x1b]0;owned\\x07\\x1b[2J\\x1b[H.csv:",
                                zip + ":x\\nImported into /elsewhere\\n\\u009b2J.csv:",
                                zip + ":many.csv:2: code does not parse (\"\\x1b[31m6758\")"})
        QVERIFY2(out.contains(part), qPrintable(out));
}

void TestImportRun::xlsListedIssuesImportAsTheirCsv()
{
    // The exchange's table as .xls and as CSV (fixtures/make_listed_issues.py),
    // each with the same prices: the same names, markets and margin marks.
    QByteArray images[2];
    // Both fixtures come from the Qt resources.
    const QString tables[2] = {":/fixtures/listed_issues.xls", ":/fixtures/listed_issues_cp932.csv"};
    for (int i = 0; i < 2; ++i) {
        const QString in = dir_->filePath(QString("in%1").arg(i));
        // Named data_j with each fixture's own suffix.
        const QString table = in + "/data_j." + QFileInfo(tables[i]).suffix();
        writeText(table, readBytes(tables[i]));
        // Six price files, each based at 1000 + code % 100; 8233 starts at 1033.
        for (int code : {1301, 8233, 1332, 9990, 1305, 2914})
            writeText(in + QString("/%1.jp.txt").arg(code), stooqFile(code, 1000 + code % 100));
        // Each table is imported into an empty data folder, so the two images compare.
        QVERIFY(QDir(data_).removeRecursively());
        ImportSummary s;
        QCOMPARE(import({in}, s), 0);
        // Seven listed issues in each table, and no code skipped.
        QCOMPARE(s.listedIssues, 7);
        QVERIFY(s.log.skippedCodes().empty());
        // The table is the last file in the summary's list.
        QCOMPARE(s.files.back().first, table.toStdString());
        QCOMPARE(s.files.back().second, InputFormat::ListedIssues);
        images[i] = storeImage(data_);
    }
    // Both forms of the table yield identical stores.
    QCOMPARE(images[0], images[1]);
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    char name[21] = {};
    db->name(8233, name);
    QCOMPARE(QByteArray(name), QByteArray("\xFB\xFC\x93\x87\x89\xAE")); // 髙島屋
    QCOMPARE(int(db->attributes().Attributes[8233]), -22);                // 中, lendable
    QCOMPARE(int(db->attributes().Attributes[9990]), -4);                 // ２, margin trading
    QCOMPARE(int(db->attributes().Attributes[14371]), -5);                // 130A: グロース, margin trading
    QCOMPARE(readBytes(data_ + "/Data/MOTHERS.DAT"), QByteArray("130A9999"));
}

// Codes with a letter as the sources give them: a Yahoo file named 130A.T.csv,
// the five characters of the exchange's files (135A0), the listed-issues
// table. They are stored under the numbers they are held as, listed among the
// four-digit codes in code order; a code with two letters is skipped and named.
void TestImportRun::letterCodesImport()
{
    const QString in = dir_->filePath("in");
    // Five listed rows. 9A7A has two letters and is skipped, leaving 4 listed.
    writeText(in + "/data_j.csv",
              "日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分\n"
              "20260529,1310,甲ホールディングス,グロース（内国株式）,5250,情報・通信業,10,情報通信,-,-\n"
              "20260529,130A,ベリタス,グロース（内国株式）,5250,情報・通信業,10,情報通信,-,-\n"
              "20260529,1309,乙テック,グロース（内国株式）,5250,情報・通信業,10,情報通信,-,-\n"
              "20260529,135A,ブレイン,グロース（内国株式）,5250,情報・通信業,10,情報通信,-,-\n"
              "20260529,9A7A,予約,グロース（内国株式）,5250,情報・通信業,10,情報通信,-,-\n");
    // A Yahoo file named by its code with a letter.
    writeText(in + "/130A.T.csv", "Date,Open,High,Low,Close,Volume\n"
                                  "2026-05-27,900,920,890,910,10000\n"
                                  "2026-05-28,910,930,900,925,12000\n");
    // 135A0 and 13090 are the five-character forms of 135A and 1309. 9A7A0 has two letters and is
    // skipped.
    writeText(in + "/daily.csv", "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                                 "2026-05-28,135A0,1500,1520,1490,1510,0,0,3000,0,1\n"
                                 "2026-05-28,13090,700,710,690,705,0,0,5000,0,1\n"
                                 "2026-05-28,9A7A0,100,110,90,100,0,0,10,0,1\n");
    ImportSummary s;
    QCOMPARE(import({in}, s), 0);
    // Three issues have prices: 130A, 135A and 1309. The skipped code is named apart from the
    // reject log, whose total stays 0.
    QCOMPARE(s.issues, 3);
    QCOMPARE(s.listedIssues, 4);
    QCOMPARE(s.log.total(), int64_t(0));
    QCOMPARE(s.log.skippedCodes(), std::set<std::string>{"9A7A"});
    const std::string text = summaryText(s, data_.toStdString());
    QVERIFY2(text.find("with two letters, which this version does not hold: 1 (9A7A)") != std::string::npos, text.c_str());

    // code135A evaluates to 10001 + 3800 + 665 = 14466.
    const uint16_t code130A = 14371, code135A = 10001 + 3800 + 35 * 19;
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data_ + "/market.db").toStdString(), db), 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    quor::IndexRecord index{};
    QCOMPARE(db->indexRecord(code130A, index), 0);
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(count, uint16_t(2));
    QCOMPARE(bars[0].Close, uint16_t(925));
    QCOMPARE(bars[1].Close, uint16_t(910));
    QCOMPARE(db->indexRecord(code135A, index), 0);
    QCOMPARE(db->bars(index.DataNo, 1, bars.data(), quor::kDayBars, count), 0);
    QCOMPARE(count, uint16_t(1));
    QCOMPARE(bars[0].Close, uint16_t(1510));
    char name[21] = {};
    db->name(code130A, name);
    QCOMPARE(QByteArray(name), QByteArray("\x83\x78\x83\x8A\x83\x5E\x83\x58")); // ベリタス
    QCOMPARE(int(db->attributes().Attributes[code130A]), 5);
    QCOMPARE(int(db->attributes().Attributes[code135A]), 5);
    // Code order puts 130A between 1309 and 1310.
    QCOMPARE(readBytes(data_ + "/Data/MOTHERS.DAT"), QByteArray("1309130A1310135A9999"));
}

// A QCoreApplication without a GUI, which applicationDirPath needs to locate the tools.
QTEST_GUILESS_MAIN(TestImportRun)
#include "tst_ImportRun.moc"
