/*
 * Tests the C-style registry calls of the quor library, which keep settings in one INI file under
 * XDG_CONFIG_HOME, together with RegistryStore, readWholeFile and IniDocument beneath them. init
 * deletes that file before each slot, so every case starts from an empty store; the helpers read,
 * replace and parse the file directly to check what the calls left on disk. Several cases run the
 * quorreg_writer program built beside this test, to check that writers running at once lose
 * nothing and that a killed writer leaves the old store or the new one. Tool numbers select key
 * paths: 255 is the common key, and 0 to 19 are the tools, with tool 5 used in most cases.
 */
#include "platform/WindowMessages.h"
#include "quor/quorerrors.h"
#include "quor/quorreg.h"
#include "suite/Cp932.h"
#include "suitelibs/pquorreg/IniFormat.h"
#include "suitelibs/pquorreg/RegistryStore.h"
#include "tests/support/KillTrials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decodes CP932 bytes. With n given it takes exactly n bytes, for fields that need not end in a
// zero byte.
QString fromCp932(const char* s, qsizetype n = -1)
{
    return suite::fromCp932(QByteArray(s, n < 0 ? qstrlen(s) : n));
}

// Entries are fixed fields of kSuiteNameLength bytes, so qstrnlen stops at the field's end even
// when no zero byte is present.
QString nameEntry(const quor::SuiteNameTable& t, int i)
{
    return fromCp932(t.Names[i], qstrnlen(t.Names[i], quor::kSuiteNameLength));
}

// The file where the tests expect the library's store to live, built from the same environment
// variable.
QString storeFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velkora/registry.ini";
}

// A missing or unreadable file reads as empty bytes.
QByteArray storeBytes()
{
    QFile file(storeFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putStore(const QByteArray& bytes)
{
    // Creates the folder first so the write works even before any store call has made it.
    QDir().mkpath(QFileInfo(storeFile()).path());
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString writerProgram() { return QCoreApplication::applicationDirPath() + "/quorreg_writer"; }

// Whether the store holds PREFIX0..PREFIX<count-1> = 0..count-1 under tool 5.
bool holdsAll(const QByteArray& store, const QString& prefix, int count)
{
    // Parsing rather than searching the bytes makes the check hold wherever the values sit in the
    // file.
    const quorreg::IniDocument doc = quorreg::IniDocument::parse(store);
    for (int i = 0; i < count; ++i)
        if (doc.value("Software\\Velkora\\Kabuka", prefix + QString::number(i)) != QString::number(i))
            return false;
    return true;
}

} // namespace

class TestQuorReg : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each case starts from an empty store.
        QFile::remove(storeFile());
    }

    void keyPaths_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("path");
        QTest::newRow("common") << 255 << 0 << "Software\\Velkora\\Common";
        QTest::newRow("kabuka") << 5 << 0 << "Software\\Velkora\\Kabuka";
        QTest::newRow("menu") << 0 << 0 << "Software\\Velkora\\Tool0";
        QTest::newRow("last tool") << 19 << 0 << "Software\\Velkora\\Tool19";
        // 20, -1 and 256 fall outside both the tool table and the common key, so the call fails
        // with ErrRegNoTool.
        QTest::newRow("past the table") << 20 << int(quor::ErrRegNoTool) << "";
        QTest::newRow("negative") << -1 << int(quor::ErrRegNoTool) << "";
        QTest::newRow("past common") << 256 << int(quor::ErrRegNoTool) << "";
    }
    void keyPaths()
    {
        QFETCH(int, tool);
        QFETCH(int, result);
        QFETCH(QString, path);
        const char* key = "untouched";
        int32_t unused = 77;
        // The int32_t output is passed but never checked here, and the second call passes nullptr
        // for it, so the call has to accept a null there.
        QCOMPARE(int(GetRegKeyName(tool, &unused, &key)), result);
        if (result == 0) {
            QCOMPARE(QString::fromLatin1(key), path);
            // The same text on every call: it lives as long as the library.
            const char* again = nullptr;
            GetRegKeyName(tool, nullptr, &again);
            // Equal pointers, not just equal text, show that the call hands out one stored string
            // rather than a fresh buffer.
            QCOMPARE(static_cast<const void*>(again), static_cast<const void*>(key));
        }
    }

    void nameTables()
    {
        quor::SuiteNameTable mutexes;
        quor::SuiteNameTable windows;
        // Filling both tables with 'x' first exposes any entry the call leaves unwritten or
        // without its end.
        std::memset(&mutexes, 'x', sizeof mutexes);
        std::memset(&windows, 'x', sizeof windows);
        QCOMPARE(GetMutexName(&mutexes), 0);
        QCOMPARE(GetWindowName(&windows), 0);
        QCOMPARE(nameEntry(mutexes, 0), QString::fromUtf8("メニュー Velkora 1"));
        QCOMPARE(nameEntry(mutexes, 5), QString::fromUtf8("株価一覧 Velkora 1"));
        QCOMPARE(nameEntry(windows, 0), QString::fromUtf8("メニュー Velkora 1"));
        QCOMPARE(nameEntry(windows, 5), QString::fromUtf8("株価一覧 Velkora 1"));
        QSet<QString> distinct;
        for (int i = 0; i < quor::kSuiteTools; ++i) {
            QVERIFY(!nameEntry(mutexes, i).isEmpty());
            QVERIFY(!nameEntry(mutexes, i).contains(QLatin1Char('x')));
            distinct.insert(nameEntry(mutexes, i));
        }
        // Each of the kSuiteTools mutex names has to differ from all the others.
        QCOMPARE(distinct.size(), quor::kSuiteTools);
        // A null table is refused with ErrRegBadArgument instead of being written.
        QCOMPARE(GetMutexName(nullptr), int(quor::ErrRegBadArgument));
    }

    void integersRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << 0;
        QTest::newRow("code start") << 1301;
        QTest::newRow("minus one") << -1;
        // INT_MIN and INT_MAX check that the stored text parses back across the whole 32-bit
        // range, sign included.
        QTest::newRow("min") << INT_MIN;
        QTest::newRow("max") << INT_MAX;
    }
    void integersRoundTrip()
    {
        QFETCH(int, value);
        QVERIFY(QuorRegWriteInteger(5, "CodeSt", value));
        int32_t read = 12345;
        QVERIFY(QuorRegReadInteger(5, "CodeSt", &read));
        QCOMPARE(read, value);
        // The same value through the general call and the tool's key path.
        read = 12345;
        QVERIFY(GeneralRegReadInteger("Software\\Velkora\\Kabuka", "CodeSt", &read));
        QCOMPARE(read, value);
    }

    void integersLiveUnderTheirToolsKey()
    {
        QVERIFY(QuorRegWriteInteger(5, "Step", 3));
        QVERIFY(QuorRegWriteInteger(7, "Step", 9));
        int32_t v = 0;
        QVERIFY(QuorRegReadInteger(5, "Step", &v));
        QCOMPARE(v, 3);
        QVERIFY(QuorRegReadInteger(7, "Step", &v));
        QCOMPARE(v, 9);
        // Tool 20 has no key path, so both the write and the read fail.
        QVERIFY(!QuorRegWriteInteger(20, "Step", 1));
        QVERIFY(!QuorRegReadInteger(20, "Step", &v));
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Each tool's values sit under their own header, with LF line ends.
        QVERIFY2(text.contains("[Software\\Velkora\\Kabuka]\n"), text.constData());
        QVERIFY2(text.contains("[Software\\Velkora\\Tool7]\n"), text.constData());
    }

    void missingOrNonNumericValuesReadFalse_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty = not stored at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("text") << QByteArray("abc");
        QTest::newRow("empty text") << QByteArray("");
        // 4294967296 is 2^32, one more than 32 bits can hold, so it must be refused rather than
        // wrap around to 0.
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296");
        QTest::newRow("hex") << QByteArray("0x10");
    }
    void missingOrNonNumericValuesReadFalse()
    {
        QFETCH(QByteArray, stored);
        // Only the null row skips the write; the empty-text row stores an empty value, which then
        // has to read as non-numeric.
        if (!stored.isNull())
            QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka", "DWM", stored.constData()));
        int32_t v = 4711;
        QVERIFY(!QuorRegReadInteger(5, "DWM", &v));
        // A failed read leaves the output exactly as it was before the call.
        QCOMPARE(v, 4711);
    }

    void stringsRoundTripInCp932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "296";
        QTest::newRow("japanese") << QString::fromUtf8("株価一覧 ～ ﾁｬｰﾄ");
        QTest::newRow("empty") << "";
        QTest::newRow("awkward") << "a=b\\c\nd";
    }
    void stringsRoundTripInCp932()
    {
        QFETCH(QString, text);
        // The key path is passed as CP932 bytes as well, and includes non-ASCII text.
        const QByteArray key = suite::cp932("Software\\Velkora\\Kabuka\\Default\\ツール");
        const QByteArray bytes = suite::toCp932(text);
        QVERIFY(GeneralRegWriteString(key.constData(), "DockPos", bytes.constData()));
        const char* read = nullptr;
        QCOMPARE(GeneralRegReadString(key.constData(), "DockPos", &read), 0);
        QVERIFY(read);
        QCOMPARE(QByteArray(read), bytes);
        // The file itself is UTF-8.
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QString::fromUtf8("[Software\\Velkora\\Kabuka\\Default\\ツール]")));
    }

    void missingStringIsNull()
    {
        const char* read = "not null";
        // A missing value still returns 0; its absence shows only in the null pointer.
        QCOMPARE(GeneralRegReadString("Software\\Velkora\\Kabuka\\Default\\Toolbar974", "DockPos", &read), 0);
        QCOMPARE(read, nullptr);
    }

    void keysAndNamesIgnoreCase()
    {
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default.Left\\Toolbar971", "Rev", "6"));
        const char* read = nullptr;
        // The same key path and value name in other letter cases find the stored value.
        GeneralRegReadString("SOFTWARE\\velkora\\kabuka\\default.left\\TOOLBAR971", "REV", &read);
        QVERIFY(read);
        QCOMPARE(QByteArray(read), QByteArray("6"));
    }

    void deleteKeyRemovesItsSubtreeOnly()
    {
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default", "Rev", "1"));
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default\\Toolbar971", "Rev", "2"));
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default.Left", "Rev", "3"));
        // Default.Left shares the prefix but is a sibling key, so it must survive the removal.
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\Kabuka\\Default"));
        const char* read = nullptr;
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default", "Rev", &read);
        QCOMPARE(read, nullptr);
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default\\Toolbar971", "Rev", &read);
        QCOMPARE(read, nullptr);
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default.Left", "Rev", &read);
        QVERIFY(read);
        QCOMPARE(QByteArray(read), QByteArray("3"));
        // Deleting a key that is not there succeeds, while an empty path is refused.
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\NotThere"));
        QVERIFY(!GeneralRegDeleteKey(""));
    }

    void anotherWritersChangeIsSeen()
    {
        QVERIFY(QuorRegWriteInteger(5, "Eria", 1));
        int32_t v = 0;
        QVERIFY(QuorRegReadInteger(5, "Eria", &v));
        QCOMPARE(v, 1);
        // Another process replaces the file behind our back.
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is written without the library, so Extra and the new Eria can only be seen by a
        // read that goes back to the file.
        file.write("[Software\\Velkora\\Kabuka]\nEria=2\nExtra=5\n");
        file.close();
        QVERIFY(QuorRegReadInteger(5, "Extra", &v));
        QCOMPARE(v, 5);
        QVERIFY(QuorRegReadInteger(5, "Eria", &v));
        QCOMPARE(v, 2);
        // And our next write keeps what the other process wrote.
        QVERIFY(QuorRegWriteInteger(5, "Sisu", 0));
        QVERIFY(QuorRegReadInteger(5, "Extra", &v));
        QCOMPARE(v, 5);
    }

    void oversizedStoreIsNeverCutDown()
    {
        QVERIFY(QuorRegWriteInteger(5, "Eria", 1));
        // Larger than the store ever reads at once (sparse: costs no disk).
        QFile file(storeFile());
        const qint64 size = 64 * 1024 * 1024 + 1;
        QVERIFY(file.resize(size));
        int32_t v = 0;
        // Both the write and the read refuse the file; the size check afterwards shows the write
        // did not cut it down to what it could handle.
        QVERIFY(!QuorRegWriteInteger(5, "Sisu", 2));
        QVERIFY(!QuorRegReadInteger(5, "Eria", &v));
        QCOMPARE(QFileInfo(storeFile()).size(), size);
    }

    void twoProcessesWritingAtOnceLoseNothing()
    {
        const QString writer = QCoreApplication::applicationDirPath() + "/quorreg_writer";
        QVERIFY(QFile::exists(writer));
        constexpr int kCount = 200;
        QProcess a, b;
        // Both processes run at the same time, with names A0.. and B0..; each makes 200 separate
        // store writes, so their rewrites interleave.
        a.start(writer, {"A", QString::number(kCount)});
        b.start(writer, {"B", QString::number(kCount)});
        QVERIFY(a.waitForFinished(20000)); // bounds a hang
        QVERIFY(b.waitForFinished(20000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        for (const char* prefix : {"A", "B"}) {
            for (int i = 0; i < kCount; ++i) {
                const QByteArray name = prefix + QByteArray::number(i);
                int32_t v = -1;
                QVERIFY2(QuorRegReadInteger(5, name.constData(), &v), name.constData());
                QCOMPARE(v, i);
            }
        }
        // No temporary files are left beside the store.
        const QStringList left = QDir(QFileInfo(storeFile()).path()).entryList(QDir::Files);
        // Only the store and its lock file remain; the lock file is expected to stay.
        QCOMPARE(left, QStringList({"registry.ini", "registry.ini.lock"}));
    }

    // A read costs a buffer of the store's size, not one of the size limit.
    void readBuffersFollowTheFileSize_data()
    {
        QTest::addColumn<int>("size");
        // An empty file must read as an empty array, not as a failure.
        QTest::newRow("empty") << 0;
        QTest::newRow("a usual store") << 2048;
        QTest::newRow("larger") << 300000;
    }
    void readBuffersFollowTheFileSize()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath("store.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray contents(size, 'x');
        file.write(contents);
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // kMaxSize is passed as the limit, yet the capacity may be at most the file size plus
        // 8192, so a buffer sized to the limit would fail the check.
        const std::optional<QByteArray> read = quorreg::readWholeFile(fd, quorreg::RegistryStore::kMaxSize);
        ::close(fd);
        QVERIFY(read);
        QCOMPARE(*read, contents);
        QVERIFY2(read->capacity() <= size + 8192, QByteArray::number(read->capacity()).constData());
    }

    void changesOfOneApplyAreOneRewrite()
    {
        QTemporaryDir dir;
        quorreg::RegistryStore store(dir.filePath("registry.ini"));
        std::vector<quorreg::StoreChange> changes;
        for (int i = 0; i < 40; ++i)
            changes.push_back({quorreg::StoreChange::Kind::Write, "Software\\Velkora\\Kabuka\\T" + QString::number(i % 4),
                               "V" + QString::number(i), QString::number(i)});
        changes.push_back({quorreg::StoreChange::Kind::DeleteKey, "Software\\Velkora\\Kabuka\\T3", {}, {}});
        QVERIFY(store.apply(changes));
        // All 41 changes end up in a single rewrite of the file.
        QCOMPARE(store.rewrites(), 1);
        QCOMPARE(store.read("Software\\Velkora\\Kabuka\\T0", "V4"), std::optional<QString>("4"));
        // V3 went into T3 (3 % 4 = 3), which the final DeleteKey removed.
        QCOMPARE(store.read("Software\\Velkora\\Kabuka\\T3", "V3"), std::nullopt);
        // The same changes again change nothing and write nothing.
        changes.pop_back();
        // This keeps the first three writes, V0..V2 into T0..T2, whose values are already stored,
        // so apply succeeds without a second rewrite.
        changes.erase(changes.begin() + 3, changes.end());
        QVERIFY(store.apply(changes));
        QCOMPARE(store.rewrites(), 1);
    }

    void anUpdateReachesTheFileOnlyAtItsEnd()
    {
        QVERIFY(QuorRegWriteInteger(5, "Step", 1));
        const QByteArray before = storeBytes();
        QVERIFY(GeneralRegBeginUpdate());
        QVERIFY(QuorRegWriteInteger(5, "Step", 7));
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default\\Toolbar971", "Rev", "1"));
        QVERIFY(GeneralRegBeginUpdate()); // nested: only the outer end writes
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Kabuka\\Default\\Toolbar972", "Rev", "1"));
        QVERIFY(GeneralRegEndUpdate());
        // A removal inside the update also covers the pending writes, so the Toolbar971 value
        // written above is gone.
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\Kabuka\\Default\\Toolbar971"));
        // This thread reads its pending changes; the file has none of them.
        int32_t v = 0;
        QVERIFY(QuorRegReadInteger(5, "Step", &v));
        QCOMPARE(v, 7);
        const char* text = "not null";
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default\\Toolbar971", "Rev", &text);
        QCOMPARE(text, nullptr);
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default\\Toolbar972", "Rev", &text);
        QVERIFY(text);
        QCOMPARE(storeBytes(), before);
        // Ending the outermost update writes everything queued to the file at once.
        QVERIFY(GeneralRegEndUpdate());
        const QByteArray after = storeBytes();
        QVERIFY2(after.contains("Step=7\n"), after.constData());
        QVERIFY(after.contains("[Software\\Velkora\\Kabuka\\Default\\Toolbar972]\nRev=1\n"));
        QVERIFY(!after.contains("Toolbar971"));
        QVERIFY(!GeneralRegEndUpdate()); // no update open
    }

    // A writer killed with its update queued leaves the store as it was; one
    // that ends its update leaves all of it.
    void aKilledUpdateLeavesTheOldStore()
    {
        // A known starting store, so what the killed writer leaves can be compared byte for byte.
        putStore("[Software\\Velkora\\Kabuka]\nStep=3\n");
        const QByteArray old = storeBytes();
        QProcess writer;
        writer.start(writerProgram(), {"--batch", "K", "120", "--hold"});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(20000)); // bounds a hang
        QCOMPARE(writer.readLine().trimmed(), QByteArray("queued"));
        // The writer is killed after printing 'queued', while it waits on its input with the
        // update still open.
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(storeBytes(), old);

        QProcess whole;
        whole.start(writerProgram(), {"--batch", "K", "120"});
        QVERIFY(whole.waitForFinished(20000));
        QCOMPARE(whole.exitCode(), 0);
        QVERIFY(holdsAll(storeBytes(), "K", 120));
        // The finished batch adds K0..K119 and keeps the Step line that was already there.
        QVERIFY(storeBytes().contains("Step=3\n"));
    }

    // SIGKILL at random moments of a settings write (a forked child applies
    // one update of 40 values and a key removal, as the program stores its
    // settings), many times: the store is always the old one or the new one,
    // byte for byte.
    void killsAtAnyMomentLeaveOldOrNew()
    {
        QTemporaryDir folder(killtrials::fastFolder() + "/velkora-kills-XXXXXX");
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("registry.ini");
        const QByteArray old = "[Software\\Velkora\\Kabuka]\nStep=3\n\n[Software\\Velkora\\Tool5]\nTitle=\x93\xfa\x96\x7b\n";
        std::vector<quorreg::StoreChange> update;
        for (int i = 0; i < 40; ++i)
            update.push_back({quorreg::StoreChange::Kind::Write, "Software\\Velkora\\Kabuka\\Default",
                              "R" + QString::number(i), QString::number(i)});
        update.push_back({quorreg::StoreChange::Kind::DeleteKey, "Software\\Velkora\\Tool5", {}, {}});
        killtrials::Writer writer;
        // prepare resets the file to the old bytes before each trial; write applies the update;
        // snapshot takes the bytes that are compared with old and new.
        writer.prepare = [&] {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(old);
        };
        writer.write = [&] { return quorreg::RegistryStore(path).apply(update); };
        writer.snapshot = [&] { return killtrials::filesSnapshot({path}); };
        // 400 trials with a fixed seed and a time budget of six seconds.
        const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 400, 20261216u, std::chrono::seconds(6));
        const QString faults = killtrials::outcomeFaults("settings store", outcome, 30, 10);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // The new version is the whole update.
        writer.prepare();
        QVERIFY(writer.write());
        const quorreg::IniDocument now = quorreg::IniDocument::parse(killtrials::filesSnapshot({path})[0].value_or(""));
        QCOMPARE(now.value("Software\\Velkora\\Kabuka\\Default", "R39"), std::optional<QString>("39"));
        QCOMPARE(now.value("Software\\Velkora\\Tool5", "Title"), std::nullopt);
        // Step was not part of the update and has to stay.
        QCOMPARE(now.value("Software\\Velkora\\Kabuka", "Step"), std::optional<QString>("3"));

        // The next writer removes the temporary files killed ones left.
        const int left = int(QDir(folder.path()).entryList(QDir::Files).size()) - 2;
        qInfo("temporary files left by killed writers: %d", left);
        // One ordinary write must clear those leftovers.
        QVERIFY(quorreg::RegistryStore(path).write("Software\\Velkora\\Kabuka", "Step", "4"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"registry.ini", "registry.ini.lock"}));
    }

    void leftoverTemporariesOfOursAreRemoved()
    {
        QTemporaryDir dir;
        // Of these, only registry.ini.Ab12Cd is removed; a seventh character, the bak ending, or
        // another base name keeps a file.
        for (const char* name : {"registry.ini.Ab12Cd", "registry.ini.bak", "registry.ini.Ab12Cd7", "other.Ab12Cd"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        quorreg::RegistryStore store(dir.filePath("registry.ini"));
        QVERIFY(store.write("Software\\Velkora\\Kabuka", "Step", "1"));
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, QStringList({"other.Ab12Cd", "registry.ini", "registry.ini.Ab12Cd7", "registry.ini.bak",
                                    "registry.ini.lock"}));
    }

    // Another tool's values and lines we cannot read survive our writes as
    // they were, in place.
    void otherToolsLinesSurviveOurWrites_data()
    {
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<QByteArray>("ours");
        // With no group of ours yet, tool 5's values are added after these lines.
        QTest::newRow("CP932 value") << QByteArray("[Software\\Velkora\\Tool5]\nTitle=\x93\xfa\x96\x7b\n\n")
                                     << QByteArray();
        QTest::newRow("header without its bracket")
            << QByteArray("[Software\\Velkora\\Tool5\nKeep=1\nMarKetNo=3\n\n") << QByteArray();
        // Our group follows theirs, so edits made there must leave all the earlier bytes alone.
        QTest::newRow("before our values, comments and CRLF")
            << QByteArray("; kept\r\n[Software\\Other]\r\nodd line\r\n\r\n")
            << QByteArray("[Software\\Velkora\\Kabuka]\nStep=2\n");
    }
    void otherToolsLinesSurviveOurWrites()
    {
        QFETCH(QByteArray, theirs);
        QFETCH(QByteArray, ours);
        putStore(theirs + ours);
        QVERIFY(QuorRegWriteInteger(5, "Step", 9));
        QVERIFY(QuorRegWriteInteger(5, "MarKetNo", 4));
        // Removing a key that is not there must also leave their bytes in place.
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\Kabuka\\Default"));
        const QByteArray now = storeBytes();
        QVERIFY2(now.startsWith(theirs), now.constData());
        int32_t v = 0;
        QVERIFY(QuorRegReadInteger(5, "Step", &v));
        QCOMPARE(v, 9);
    }

    void aReadOnlyStoreIsNotWritten()
    {
        QVERIFY(QuorRegWriteInteger(5, "Step", 1));
        const QByteArray before = storeBytes();
        // Read-only for everyone, so the writes below must fail without replacing the file.
        QVERIFY(QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(!QuorRegWriteInteger(5, "Step", 2));
        QVERIFY(!GeneralRegDeleteKey("Software\\Velkora\\Kabuka"));
        QVERIFY(GeneralRegBeginUpdate());
        QVERIFY(QuorRegWriteInteger(5, "Eria", 2));
        // The queued write succeeds, but the update fails at its end, when it tries to reach the
        // file.
        QVERIFY(!GeneralRegEndUpdate());
        QCOMPARE(storeBytes(), before);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
        // The mode is unchanged too, so no write got through by putting a new file in place.
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
        // A value that is already stored needs no write.
        QVERIFY(QuorRegWriteInteger(5, "Step", 1));
        // Restores owner read and write on the store file.
        QVERIFY(QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void aRewriteKeepsThePermissions()
    {
        QVERIFY(QuorRegWriteInteger(5, "Step", 1));
        // The next rewrite must keep this 0640 mode rather than apply a default.
        QCOMPARE(::chmod(QFile::encodeName(storeFile()).constData(), 0640), 0);
        QVERIFY(QuorRegWriteInteger(5, "Step", 2));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    void quorPathDefaultsToTheDataFolder()
    {
        const char* path = nullptr;
        QCOMPARE(GetQuorPath(&path), 0);
        QVERIFY(path);
        // With no QuorPath stored, the path is a fixed folder under XDG_DATA_HOME.
        QCOMPARE(QString::fromLatin1(path), qEnvironmentVariable("XDG_DATA_HOME") + "/Velkora");
    }

    void quorPathFollowsTheStore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty = the default folder
        QTest::newRow("set") << "/srv/velkora/data" << "/srv/velkora/data";
        QTest::newRow("japanese") << QString::fromUtf8("/home/u/株価") << QString::fromUtf8("/home/u/株価");
        QTest::newRow("empty") << "" << "";
        // Blank text counts as unset.
        QTest::newRow("blank") << "   " << "";
        // A folder relative to whatever the working folder happens to be names no fixed place.
        QTest::newRow("relative") << "data/velkora" << "";
        QTest::newRow("dot-dot") << "../velkora" << "";
    }
    void quorPathFollowsTheStore()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        if (expected.isEmpty())
            expected = qEnvironmentVariable("XDG_DATA_HOME") + "/Velkora";
        const QByteArray bytes = suite::toCp932(stored);
        // QuorPath is stored under the common key, as CP932 bytes.
        QVERIFY(GeneralRegWriteString("Software\\Velkora\\Common", "QuorPath", bytes.constData()));
        const char* path = nullptr;
        QCOMPARE(GetQuorPath(&path), 0);
        QCOMPARE(fromCp932(path), expected);
    }

    void appHandlesFindTheRegisteredFrames()
    {
        quor::SuiteWindowTable table;
        // With no frame registered, every handle is zero.
        QCOMPARE(GetQuorAppHandle(&table), 0);
        for (int i = 0; i < quor::kSuiteTools; ++i)
            QCOMPARE(table.Handles[i], quor::QuorWindowHandle(0));

        // 'other' has the menu's title but a different class, so only 'menu' may fill the menu's
        // slot.
        platform::MessageEndpoint kabuka("TForm1", QString::fromUtf8("株価一覧 Velkora 1"), nullptr);
        platform::MessageEndpoint other("TOther", QString::fromUtf8("メニュー Velkora 1"), nullptr);
        platform::MessageEndpoint menu("TForm1", QString::fromUtf8("メニュー Velkora 1"), nullptr);
        QVERIFY(kabuka.isListening());
        QVERIFY(menu.isListening());
        QCOMPARE(GetQuorAppHandle(&table), 0);
        // The kabuka frame fills slot 5 and the menu frame fills slot 0; every other slot stays
        // zero.
        QCOMPARE(table.Handles[5], kabuka.handle());
        QCOMPARE(table.Handles[0], menu.handle());
        for (int i = 1; i < quor::kSuiteTools; ++i)
            if (i != 5)
                QCOMPARE(table.Handles[i], quor::QuorWindowHandle(0));
    }
};

QTEST_GUILESS_MAIN(TestQuorReg)
#include "tst_quorreg.moc"
