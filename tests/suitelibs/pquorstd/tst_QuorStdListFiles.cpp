// The sibling tools' list files: GetQuorFileInfo, the three directory calls
// and CregistAddition2, including damaged and missing files, paths outside
// DataRoot, and a registration write that fails before its rename.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "ListFiles.h"
#include "RegistrationWriter.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"
#include "quor/quorstd.h"
#include "suite/Cp932.h"
#include "tests/support/KillTrials.h"

using namespace quor;
using suite::cp932;

namespace {

QString root()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
}

QByteArray header(const QByteArray& text, char pad = '\0')
{
    QByteArray h = text.left(32);
    h.append(QByteArray(32 - h.size(), pad));
    return h;
}

void writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString path = root() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString& relative)
{
    QFile f(root() + "/" + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::time_t localTime(int y, int mo, int d, int h, int mi)
{
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void setModified(const QString& relative, std::time_t when)
{
    struct utimbuf times { when, when };
    QCOMPARE(::utime(QFile::encodeName(root() + "/" + relative).constData(), &times), 0);
}

QByteArray titleOf(const char* title)
{
    return QByteArray(title, int(strnlen(title, 32)));
}

} // namespace

class TestQuorStdListFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fileInfo_data();
    void fileInfo();
    void fileInfoDate();
    void rejectedPaths_data();
    void rejectedPaths();
    void directories();
    void emptyDirectory();
    void registrationModes();
    void registrationWritesCodesWithLetters_data();
    void registrationWritesCodesWithLetters();
    void registrationArguments_data();
    void registrationArguments();
    void registrationKeepsDamagedList();
    void interruptedRegistrationKeepsOldList();
    void killedRegistrationLeavesOldOrNew_data();
    void killedRegistrationLeavesOldOrNew();
    void concurrentRegistrationsKeepEveryCode();
};

void TestQuorStdListFiles::initTestCase()
{
    QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP"));
}

void TestQuorStdListFiles::init()
{
    QDir(root()).removeRecursively();
    QVERIFY(QDir().mkpath(root()));
}

void TestQuorStdListFiles::fileInfo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("count");

    QTest::newRow("selection, records after the end marker count")
        << "RESULT/K31/PCSEL003.COD" << QByteArray("130113329999720367589999") << 0 << 0
        << cp932("銘柄選択3") << 4;
    QTest::newRow("selection, truncated record")
        << "RESULT/K31/PCSEL004.COD" << QByteArray("1301133213") << 0 << 0 << cp932("銘柄選択4") << 2;
    QTest::newRow("selection, empty") << "RESULT/K31/PCSEL005.COD" << QByteArray() << 0 << 0
                                      << cp932("銘柄選択5") << 0;
    QTest::newRow("holdings stop at the end marker")
        << "REGISTRY/K38/MEICODE.002" << header(cp932("持株 メイン")) + "1301720399996758" << 0 << 0
        << cp932("持株 メイン") << 2;
    QTest::newRow("holdings without end marker, truncated record")
        << "REGISTRY/K38/MEICODE.003" << header(cp932("家族")) + "130172036" << 0 << 0
        << cp932("家族") << 2;
    QTest::newRow("selection, codes with letters count, what is no code does not")
        << "RESULT/K31/PCSEL006.COD" << QByteArray("130A1A00130a1A0A9999130B7203") << 0 << 0
        << cp932("銘柄選択6") << 3;
    QTest::newRow("holdings with a code with letters")
        << "REGISTRY/K38/MEICODE.004" << header(cp932("新規")) + "1301130A99991A00" << 0 << 0
        << cp932("新規") << 2;
    QTest::newRow("registration, letters are no code")
        << "REGISTRY/K39/CREGIST.010" << header(cp932("監視リスト")) + "1301ABCD72039999" << 0 << 0
        << cp932("監視リスト") << 2;
    QTest::newRow("registration shorter than its header")
        << "REGISTRY/K39/CREGIST.011" << QByteArray("short") << int(ErrFileDamaged) << 0
        << QByteArray() << 0;
    QTest::newRow("recommended list")
        << "RESULT/K37/K7SUID12.COD" << header("20240614", ' ') + "130199991332" << 0 << 0
        << QByteArray("K7SUID12") << 1;
    QTest::newRow("recommended list of target 10")
        << "RESULT/K37/K7B30M103.COD" << header("20240614", ' ') + "13011332" << 0 << 0
        << QByteArray("K7B30M103") << 2;
    QTest::newRow("registration that does not exist")
        << "REGISTRY/K39/CREGIST.012" << QByteArray() << 0 << 0xFFFF << QByteArray() << 0;
    QTest::newRow("selection that does not exist")
        << "RESULT/K31/PCSEL999.COD" << QByteArray() << 0 << 0xFFFF << QByteArray() << 0;
}

void TestQuorStdListFiles::fileInfo()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, status);
    QFETCH(QByteArray, title);
    QFETCH(int, count);
    if (status != 0xFFFF)
        writeFile(file, bytes);
    ListFileInfo info;
    std::memset(&info, 0x5A, sizeof info);
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(root() + "/" + file).constData(), &info), result);
    if (result != 0)
        return;
    QCOMPARE(int(info.Status), status);
    QCOMPARE(titleOf(info.Title), title);
    QCOMPARE(int(info.Count), count);
    const double date = info.Date; // packed field: copy before comparing
    if (status == 0xFFFF)
        QCOMPARE(date, 0.0);
    else
        QVERIFY(date > 40000);
}

void TestQuorStdListFiles::fileInfoDate()
{
    writeFile("RESULT/K31/PCSEL001.COD", "1301");
    writeFile("RESULT/K31/PCSEL001.TTL", cp932("ゴールデンクロス銘柄") + "\r\n");
    setModified("RESULT/K31/PCSEL001.COD", localTime(2024, 6, 14, 15, 30));
    ListFileInfo info{};
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(root() + "/RESULT/K31/PCSEL001.COD").constData(), &info), 0);
    QCOMPARE(titleOf(info.Title), cp932("ゴールデンクロス銘柄"));
    const double date = info.Date;
    QVERIFY(qAbs(date - (45457 + 15.5 / 24)) < 1e-6); // 2024-06-14 15:30 local time

    // A recommended list is dated by its header.
    writeFile("RESULT/K37/K7SHIN71.COD", header(" 20240613\r\n", ' ') + "9999");
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(root() + "/RESULT/K37/K7SHIN71.COD").constData(), &info), 0);
    const double headerDate = info.Date;
    QCOMPARE(headerDate, 45456.0);
}

void TestQuorStdListFiles::rejectedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("outside DataRoot") << "/etc/passwd";
    QTest::newRow("climbing out with ..") << root() + "/RESULT/K31/../../../outside/PCSEL001.COD";
    QTest::newRow("a link that leads out") << root() + "/RESULT/K31/PCSEL002.COD";
    QTest::newRow("not a list file") << root() + "/market.db";
    QTest::newRow("list name in the wrong folder") << root() + "/RESULT/K38/PCSEL001.COD";
    QTest::newRow("number not three digits") << root() + "/RESULT/K31/PCSEL1.COD";
    QTest::newRow("unknown recommended kind") << root() + "/RESULT/K37/K7ABCD11.COD";
    QTest::newRow("relative path") << "RESULT/K31/PCSEL001.COD";
    QTest::newRow("empty") << "";
}

void TestQuorStdListFiles::rejectedPaths()
{
    QFETCH(QString, path);
    const QString outside = QFile::decodeName(qgetenv("VELKORA_TEST_TMP")) + "/outside";
    QDir().mkpath(outside);
    QFile secret(outside + "/PCSEL001.COD");
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("1301");
    secret.close();
    QDir().mkpath(root() + "/RESULT/K31");
    QFile::link(outside + "/PCSEL001.COD", root() + "/RESULT/K31/PCSEL002.COD");
    writeFile("RESULT/K38/PCSEL001.COD", "1301");
    ListFileInfo info;
    std::memset(&info, 0x5A, sizeof info);
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(path).constData(), &info), int32_t(ErrBadArgument));
    QCOMPARE(info.Count, uint16_t(0));
    QCOMPARE(GetQuorFileInfo(nullptr, &info), int32_t(ErrBadArgument));
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(path).constData(), nullptr), int32_t(ErrBadArgument));
}

void TestQuorStdListFiles::directories()
{
    writeFile("RESULT/K31/PCSEL010.COD", "13011332");
    writeFile("RESULT/K31/PCSEL001.COD", "1301");
    writeFile("RESULT/K31/PCSEL003.COD", "130113321333");
    writeFile("RESULT/K31/PCSEL003.TTL", cp932("出来高急増"));
    writeFile("RESULT/K31/PCSEL000.COD", "1301"); // 000 is no list number
    writeFile("RESULT/K31/PCSEL1.COD", "1301");
    writeFile("RESULT/K31/PCSEL004.TXT", "1301");
    writeFile("REGISTRY/K39/CREGIST.007", header(cp932("注目")) + "130113329999");
    writeFile("REGISTRY/K39/CREGIST.002", header(cp932("壊れた")).left(20)); // damaged
    writeFile("REGISTRY/K39/.CREGIST.2.abcdef", header("tmp") + "9999");
    writeFile("REGISTRY/K38/MEICODE.005", header(cp932("持株")) + "13019999");

    auto directory = std::make_unique<ListDirectory>();
    std::memset(static_cast<void*>(directory.get()), 0x5A, sizeof *directory);
    QCOMPARE(GetPcselFileInfo(directory.get()), 0);
    QCOMPARE(directory->Total, uint16_t(3));
    QCOMPARE(directory->Numbers[0], uint16_t(1));
    QCOMPARE(directory->Numbers[1], uint16_t(3));
    QCOMPARE(directory->Numbers[2], uint16_t(10));
    QCOMPARE(directory->Counts[0], uint16_t(1));
    QCOMPARE(directory->Counts[1], uint16_t(3));
    QCOMPARE(directory->Counts[2], uint16_t(2));
    QCOMPARE(titleOf(directory->Titles[0]), cp932("銘柄選択1"));
    QCOMPARE(titleOf(directory->Titles[1]), cp932("出来高急増"));
    const double firstDate = directory->Dates[0];
    QVERIFY(firstDate > 40000);
    QCOMPARE(directory->Numbers[3], uint16_t(0)); // unused entries are cleared

    QCOMPARE(GetCregistFileInfo(directory.get()), 0);
    QCOMPARE(directory->Total, uint16_t(2));
    QCOMPARE(directory->Numbers[0], uint16_t(2));
    QCOMPARE(directory->Counts[0], uint16_t(0));
    QCOMPARE(directory->Numbers[1], uint16_t(7));
    QCOMPARE(titleOf(directory->Titles[1]), cp932("注目"));
    QCOMPARE(directory->Counts[1], uint16_t(2));

    QCOMPARE(GetMeikanFileInfo(directory.get()), 0);
    QCOMPARE(directory->Total, uint16_t(1));
    QCOMPARE(directory->Numbers[0], uint16_t(5));
    QCOMPARE(titleOf(directory->Titles[0]), cp932("持株"));
    QCOMPARE(directory->Counts[0], uint16_t(1));

    QCOMPARE(GetPcselFileInfo(nullptr), int32_t(ErrBadArgument));
    QCOMPARE(GetMeikanFileInfo(nullptr), int32_t(ErrBadArgument));
    QCOMPARE(GetCregistFileInfo(nullptr), int32_t(ErrBadArgument));
}

void TestQuorStdListFiles::emptyDirectory()
{
    auto directory = std::make_unique<ListDirectory>();
    std::memset(static_cast<void*>(directory.get()), 0x5A, sizeof *directory);
    QCOMPARE(GetCregistFileInfo(directory.get()), 0); // no folder yet: no lists
    QCOMPARE(directory->Total, uint16_t(0));
    QCOMPARE(directory->Numbers[0], uint16_t(0));
}

void TestQuorStdListFiles::registrationModes()
{
    auto request = std::make_unique<RegistrationRequest>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->ListNo = 4;
    const uint16_t first[] = {7203, 6758, 7203, 9999, 10000};
    std::memcpy(request->Codes, first, sizeof first);
    request->Count = 5;
    QCOMPARE(CregistAddition2(request.get(), 1), 0);
    const QByteArray created = readFile("REGISTRY/K39/CREGIST.004");
    QCOMPARE(created, header(cp932("個別登録4")) + "720367589999");

    const uint16_t second[] = {1301, 6758, 9984};
    std::memcpy(request->Codes, second, sizeof second);
    request->Count = 3;
    QCOMPARE(CregistAddition2(request.get(), 1), 0);
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.004"), header(cp932("個別登録4")) + "72036758130199849999");

    writeFile("REGISTRY/K39/CREGIST.004", header(cp932("監視")) + "1111222299993333");
    QCOMPARE(CregistAddition2(request.get(), 2), 0);
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.004"), header(cp932("監視")) + "1301675899849999");

    ListFileInfo info{};
    QCOMPARE(GetQuorFileInfo(QFile::encodeName(root() + "/REGISTRY/K39/CREGIST.004").constData(), &info), 0);
    QCOMPARE(info.Count, uint16_t(3));

    // More than 5000 codes: the first 5000 are registered.
    for (int i = 0; i < kRegistrationCodes; ++i)
        request->Codes[i] = uint16_t(1301 + i);
    request->Count = 6000;
    QCOMPARE(CregistAddition2(request.get(), 2), 0);
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.004").size(), 32 + 4 * 5000 + 4);
}

// A code with letters is written as its four characters and read back from
// the list; 9999, the empty slot and numbers that are no code are left out.
void TestQuorStdListFiles::registrationWritesCodesWithLetters_data()
{
    const auto held = [](const char* code) { return quor::parseIssueCode(code).code; };
    QTest::addColumn<QByteArray>("existing"); // the list's codes before, or none
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a new list") << QByteArray() << 1 << QList<int>{held("130A"), 7203, held("1A00")}
                                << QByteArray("130A72031A009999");
    QTest::newRow("no code left in")
        << QByteArray() << 1 << QList<int>{int(kEmptyCode), 9999, kCodeSpace, 65535, held("9Y99")}
        << QByteArray("9Y999999");
    QTest::newRow("appended once") << QByteArray("130A13019999") << 1 << QList<int>{held("130A"), held("1A00"), 1301}
                                   << QByteArray("130A13011A009999");
    QTest::newRow("replaced") << QByteArray("130A13019999") << 2 << QList<int>{held("1A00"), held("1A00")}
                              << QByteArray("1A009999");
}

void TestQuorStdListFiles::registrationWritesCodesWithLetters()
{
    QFETCH(QByteArray, existing);
    QFETCH(int, mode);
    QFETCH(QList<int>, codes);
    QFETCH(QByteArray, written);
    const QByteArray title = header(cp932("新規上場"));
    if (!existing.isEmpty())
        writeFile("REGISTRY/K39/CREGIST.021", title + existing);
    auto request = std::make_unique<RegistrationRequest>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->ListNo = 21;
    for (qsizetype i = 0; i < codes.size(); ++i)
        request->Codes[i] = uint16_t(codes[i]);
    request->Count = uint16_t(codes.size());
    QCOMPARE(CregistAddition2(request.get(), uint8_t(mode)), 0);
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.021"),
             (existing.isEmpty() ? header(cp932("個別登録21")) : title) + written);
}

void TestQuorStdListFiles::registrationArguments_data()
{
    QTest::addColumn<int>("listNo");
    QTest::addColumn<int>("mode");
    QTest::newRow("list 0") << 0 << 1;
    QTest::newRow("list 1000") << 1000 << 1;
    QTest::newRow("mode 0") << 5 << 0;
    QTest::newRow("mode 3") << 5 << 3;
}

void TestQuorStdListFiles::registrationArguments()
{
    QFETCH(int, listNo);
    QFETCH(int, mode);
    auto request = std::make_unique<RegistrationRequest>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->ListNo = uint16_t(listNo);
    request->Codes[0] = 1301;
    request->Count = 1;
    QCOMPARE(CregistAddition2(request.get(), uint8_t(mode)), int32_t(ErrBadArgument));
    QCOMPARE(CregistAddition2(nullptr, 1), int32_t(ErrBadArgument));
    QVERIFY(!QDir(root() + "/REGISTRY/K39").exists() || QDir(root() + "/REGISTRY/K39").isEmpty());
}

void TestQuorStdListFiles::registrationKeepsDamagedList()
{
    writeFile("REGISTRY/K39/CREGIST.008", "damaged");
    auto request = std::make_unique<RegistrationRequest>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->ListNo = 8;
    request->Codes[0] = 1301;
    request->Count = 1;
    QCOMPARE(CregistAddition2(request.get(), 1), int32_t(ErrFileDamaged));
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.008"), QByteArray("damaged"));
    QCOMPARE(CregistAddition2(request.get(), 2), 0); // replacing needs nothing of the old list
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.008"), header(cp932("個別登録8")) + "13019999");
}

void TestQuorStdListFiles::interruptedRegistrationKeepsOldList()
{
    const QByteArray old = header(cp932("注目銘柄")) + "130113329999";
    writeFile("REGISTRY/K39/CREGIST.003", old);
    const uint16_t codes[] = {7203, 6758};
    QByteArray seenTemporary;
    const int rc = quorstd::addToRegistrationList(
        QFile::encodeName(root()).toStdString(), 3, codes, 2, quorstd::RegistrationAppend,
        [&](const std::string& temporary) {
            QFile f(QString::fromStdString(temporary));
            if (f.open(QIODevice::ReadOnly))
                seenTemporary = f.readAll();
            return false; // the process "dies" before the rename
        });
    QCOMPARE(rc, int(ErrWriteFailed));
    QCOMPARE(seenTemporary, header(cp932("注目銘柄")) + "13011332720367589999");
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.003"), old);
    const QStringList left = QDir(root() + "/REGISTRY/K39").entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, (QStringList{".CREGIST.lock", "CREGIST.003"}));

    // Without the failure the same write goes through.
    QCOMPARE(quorstd::addToRegistrationList(QFile::encodeName(root()).toStdString(), 3, codes, 2,
                                            quorstd::RegistrationAppend),
             int(Ok));
    QCOMPARE(readFile("REGISTRY/K39/CREGIST.003"), seenTemporary);
}

void TestQuorStdListFiles::killedRegistrationLeavesOldOrNew_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("existing");
    QTest::newRow("append to a list") << int(quorstd::RegistrationAppend) << true;
    QTest::newRow("replace a list") << int(quorstd::RegistrationReplace) << true;
    QTest::newRow("a new list") << int(quorstd::RegistrationAppend) << false;
}

// SIGKILL at random moments of a registration write (a forked child writes):
// the list is always the old one or the new one, byte for byte.
void TestQuorStdListFiles::killedRegistrationLeavesOldOrNew()
{
    QFETCH(int, mode);
    QFETCH(bool, existing);
    const QString relative = "REGISTRY/K39/CREGIST.011";
    QByteArray old = header(cp932("注目銘柄"));
    for (int code = 1300; code < 2300; ++code)
        old += QByteArray::number(code);
    old += "9999";
    std::vector<uint16_t> codes;
    for (int code = 9998; code > 9998 - 3000; --code)
        codes.push_back(uint16_t(code));
    QTemporaryDir folder(killtrials::fastFolder() + "/velkora-kills-XXXXXX");
    QVERIFY(folder.isValid());
    const QString path = folder.path() + "/" + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const std::string rootPath = QFile::encodeName(folder.path()).toStdString();

    killtrials::Writer writer;
    writer.prepare = [&] {
        QFile file(path);
        if (!existing)
            file.remove();
        else if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(old);
    };
    writer.write = [&] {
        return quorstd::addToRegistrationList(rootPath, 11, codes.data(), int(codes.size()), uint8_t(mode)) == Ok;
    };
    writer.snapshot = [&] { return killtrials::filesSnapshot({path}); };
    const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 400, 20261216u + uint(mode), std::chrono::seconds(3));
    const QString faults = killtrials::outcomeFaults("registration list", outcome, 30, 10);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    // Killed writers may leave their hidden temporary files, never another list.
    const QDir listFolder(QFileInfo(path).absolutePath());
    QStringList lists = listFolder.entryList({"CREGIST.*"}, QDir::Files);
    lists.removeAll("CREGIST.011");
    QCOMPARE(lists, QStringList());
    qInfo("temporary files left by killed writers: %lld",
          static_cast<long long>(listFolder.entryList({".CREGIST.*.*"}, QDir::Files | QDir::Hidden).size()));
    // The next write clears them.
    QCOMPARE(quorstd::addToRegistrationList(rootPath, 11, codes.data(), 1, quorstd::RegistrationAppend), Ok);
    QCOMPARE(listFolder.entryList({".CREGIST.*.*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Writers that overlap (two tools registering at once) each keep their codes.
void TestQuorStdListFiles::concurrentRegistrationsKeepEveryCode()
{
    const std::string rootPath = QFile::encodeName(root()).toStdString();
    auto writer = [&](int first) {
        for (int code = first; code < first + 60; ++code) {
            const uint16_t one = uint16_t(code);
            if (quorstd::addToRegistrationList(rootPath, 12, &one, 1, quorstd::RegistrationAppend) != Ok)
                return false;
        }
        return true;
    };
    std::atomic<bool> okA{false}, okB{false};
    std::thread a([&] { okA = writer(1000); });
    std::thread b([&] { okB = writer(5000); });
    a.join();
    b.join();
    QVERIFY(okA && okB);
    quorstd::ListContents contents;
    QCOMPARE(quorstd::readListFile(rootPath + "/REGISTRY/K39/CREGIST.012", quorstd::ListKind::Registration, contents), Ok);
    QCOMPARE(int(contents.codes.size()), 120);
}

QTEST_GUILESS_MAIN(TestQuorStdListFiles)
#include "tst_QuorStdListFiles.moc"
