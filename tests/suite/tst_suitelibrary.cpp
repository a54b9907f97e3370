/*
 * Tests suite::SuiteLibrary, which loads a suite library by its suite name (such as
 * "PQUORREG.DLL") from suite::libraryFolder() and resolves procedures from it. A
 * testsupport::LibraryFolder points that folder at a temporary directory of its own while it
 * lives, and the folder returns to the build's lib/ directory once it is gone. Linking stub
 * libraries into such a folder lets the tests try loads that fail, procedures that are missing and
 * results that are fixed in advance.
 */
#include "quor/quorerrors.h"
#include "quor/quormsg.h"
#include "quor/quorreg.h"
#include "quor/quorstd.h"
#include "suite/SuiteLibrary.h"
#include "tests/support/LibraryFolder.h"

#include <QTest>

using suite::SuiteLibrary;

class TestSuiteLibrary : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("suiteName");
        QTest::addColumn<QString>("file");
        // The file name drops the suite extension, is lower-cased and takes the "lib" prefix and
        // ".so" suffix: "PQUORREG.DLL" becomes "libpquorreg.so".
        QTest::newRow("reg") << "PQUORREG.DLL" << "libpquorreg.so";
        QTest::newRow("std") << "PQUORSTD.DLL" << "libpquorstd.so";
        QTest::newRow("lower case") << "pquormsg.dll" << "libpquormsg.so";
        // With no extension at all, the same file name results.
        QTest::newRow("no extension") << "PQUORMSG" << "libpquormsg.so";
    }
    void fileNames()
    {
        QFETCH(QString, suiteName);
        QFETCH(QString, file);
        QCOMPARE(suite::libraryFileName(suiteName.toLatin1().constData()), file);
    }

    void loadsTheBuildsOwnLibraryByName()
    {
        // Without injection the folder is lib/ beside the program's bin/.
        QCOMPARE(suite::libraryFolder(), testsupport::builtLibraryFolder());
        SuiteLibrary library("PQUORREG.DLL");
        QVERIFY(library.isLoaded());
        const auto getMutexName = library.resolve<quor::GetMutexNameProc>("GetMutexName");
        QVERIFY(getMutexName);
        quor::SuiteNameTable table;
        // A zero result shows the procedure ran and filled the name table.
        QCOMPARE(getMutexName(&table), 0);
        QCOMPARE(QByteArray(table.Names[5], 8), QByteArray("\x8a\x94\x89\xbf\x88\xea\x97\x97"));
        QVERIFY(!library.resolve<quor::GetMutexNameProc>("NoSuchProcedure"));
        // After release, resolve returns null even for a procedure that resolved a moment before.
        library.release();
        QVERIFY(!library.isLoaded());
        QVERIFY(!library.resolve<quor::GetMutexNameProc>("GetMutexName"));
    }

    void aNestedLoadEndsWithoutEndingTheOuterOne()
    {
        // A routine that loads PQUORREG may call another that loads and releases it too.
        SuiteLibrary outer("PQUORREG.DLL");
        // The outer load must survive the inner object's destruction.
        QVERIFY(outer.isLoaded());
        {
            SuiteLibrary inner("PQUORREG.DLL");
            QVERIFY(inner.resolve<quor::GetMutexNameProc>("GetMutexName"));
        }
        // Releasing the inner library must not unload the code the outer one still uses, so
        // resolving and calling through the outer one still works here.
        const auto getMutexName = outer.resolve<quor::GetMutexNameProc>("GetMutexName");
        QVERIFY(getMutexName);
        quor::SuiteNameTable table;
        QCOMPARE(getMutexName(&table), 0);
    }

    void aMissingLibraryDoesNotLoad()
    {
        // A folder with no links, so no suite library can be found in it.
        testsupport::LibraryFolder folder; // empty
        QCOMPARE(suite::libraryFolder(), folder.path());
        SuiteLibrary library("PQUORSTD.DLL");
        QVERIFY(!library.isLoaded());
        // A library that did not load gives null for any procedure instead of failing the call.
        QVERIFY(!library.resolve<quor::StatusProc>("OpenIndexFile"));
    }

    void aLibraryWithoutTheProcedure()
    {
        testsupport::LibraryFolder folder;
        // The stub has none of PQUORREG's procedures but exports a marker of its own.
        QVERIFY(folder.link("PQUORREG.DLL", testsupport::stubLibrary("stub_pquorreg_empty")));
        SuiteLibrary library("PQUORREG.DLL");
        QVERIFY(library.isLoaded());
        QVERIFY(!library.resolve<quor::GetMutexNameProc>("GetMutexName"));
        QVERIFY(!library.resolve<quor::GetRegKeyNameProc>("GetRegKeyName"));
        // The marker resolving proves the stub was loaded, not the build's own PQUORREG.
        QVERIFY(library.resolve<quor::StatusProc>("VelkoraStubMarker"));
    }

    void injectedStubs_data()
    {
        QTest::addColumn<QString>("stub");
        QTest::addColumn<bool>("hasOpenIndexFile");
        // Both stubs must give the same value from OpenMeigaraFile and from GetIndexData; the
        // failing stub gives ErrIo and the other gives 0.
        QTest::addColumn<int>("result"); // of OpenMeigaraFile and GetIndexData
        QTest::newRow("failing") << "stub_pquorstd_failing" << true << int(quor::ErrIo);
        QTest::newRow("missing open") << "stub_pquorstd_missing_open" << false << 0;
    }
    void injectedStubs()
    {
        QFETCH(QString, stub);
        QFETCH(bool, hasOpenIndexFile);
        QFETCH(int, result);
        testsupport::LibraryFolder folder;
        QVERIFY(folder.link("PQUORSTD.DLL", testsupport::stubLibrary(stub.toLatin1().constData())));
        SuiteLibrary library("PQUORSTD.DLL");
        QVERIFY(library.isLoaded());
        // Only the "failing" stub exports OpenIndexFile.
        QCOMPARE(bool(library.resolve<quor::StatusProc>("OpenIndexFile")), hasOpenIndexFile);
        const auto open = library.resolve<quor::StatusProc>("OpenMeigaraFile");
        QVERIFY(open);
        QCOMPARE(open(), result);
        const auto index = library.resolve<quor::GetIndexDataProc>("GetIndexData");
        QVERIFY(index);
        quor::IndexRecord record;
        // The record is preset to 77 so the check below can tell whether GetIndexData wrote it.
        record.DataNo = 77;
        QCOMPARE(index(7203, &record), result);
        // Both stubs clear DataNo to 0 whatever they return, so the record never keeps the
        // caller's value.
        QCOMPARE(record.DataNo, int16_t(0));
    }

    void theFolderComesBackAfterInjection()
    {
        {
            testsupport::LibraryFolder folder;
            QVERIFY(folder.linkStandard());
            SuiteLibrary msg("PQUORMSG.DLL");
            QVERIFY(msg.isLoaded());
            QVERIFY(msg.resolve<quor::ShowQuorVersionProc>("ShowQuorVersion"));
            // A link removed before the first load is missing for that load.
            QVERIFY(folder.unlink("PQUORSTD.DLL"));
            SuiteLibrary gone("PQUORSTD.DLL");
            QVERIFY(!gone.isLoaded());
        }
        // When the injected folder is destroyed, suite::libraryFolder() returns to the build's
        // folder.
        QCOMPARE(suite::libraryFolder(), testsupport::builtLibraryFolder());
    }
};

QTEST_GUILESS_MAIN(TestSuiteLibrary)
#include "tst_suitelibrary.moc"
