/*
 * Turns a PQUORSTD error code into an English sentence for the command-line tools. Codes about the
 * store name its file or server and say what to do. Codes about one issue, one call or a list file
 * get a short sentence. Each known code ends with its number, and the store's description comes
 * from the data folder through storeName.
 */
#include "suite/StoreErrorText.h"

#include <QFile>

#include "StoreLocation.h"
#include "quor/quorerrors.h"

namespace suite {

namespace {

// One remedy shared by both damage messages.
const char kRewrite[] = "run the import (velkora-import) or the update again to write it anew";

} // namespace

QString storeName(const QString& dataRoot)
{
    // The data root is turned into local file-name bytes for storeLocation, and only the
    // description it gives is kept.
    return QString::fromStdString(quorstd::storeLocation(QFile::encodeName(dataRoot).toStdString()).description);
}

QString storeErrorText(int32_t code, const QString& storeFile)
{
    // This decides between the server and the file wording of ErrNoDatabase and ErrDatabaseDenied;
    // the other codes that name the store use one wording.
    const bool server = quorstd::describesServer(storeFile.toStdString());
    QString text;
    switch (code) {
    // No store is named, since nothing was opened yet.
    case quor::ErrNotOpen:
        text = QStringLiteral("the market store is not open");
        break;
    case quor::ErrNoDatabase:
        text = server ? QStringLiteral("the market store on the %1 cannot be reached or holds no market yet; start "
                                       "the server or check the host, port and database in the data folder's "
                                       "store.conf (an empty database gets its market from velkora-import or "
                                       "velkora-update)")
                            .arg(storeFile)
                      : QStringLiteral("the market store %1 was not found; check the data folder").arg(storeFile);
        break;
    case quor::ErrDatabaseDamaged:
        text = QStringLiteral("the market store %1 is damaged or of another format; %2")
                   .arg(storeFile, QLatin1String(kRewrite));
        break;
    case quor::ErrDatabasePartDamaged:
        text = QStringLiteral("the market store %1 is damaged in a part: the data of an issue cannot be read; %2")
                   .arg(storeFile, QLatin1String(kRewrite));
        break;
    case quor::ErrDatabaseDenied:
        text = server ? QStringLiteral("the %1 refused this user's role or password; check the role in store.conf "
                                       "and its password in ~/.pgpass")
                            .arg(storeFile)
                      : QStringLiteral("this user may not read the market store %1; check the file's permissions")
                            .arg(storeFile);
        break;
    case quor::ErrStoreTimeout:
        text = QStringLiteral("the market store on the %1 did not answer in time; check the server and the network, "
                              "then try again")
                   .arg(storeFile);
        break;
    case quor::ErrStoreTooNew:
        text = QStringLiteral("the market store %1 was written by a newer version of the program; update this one")
                   .arg(storeFile);
        break;
    case quor::ErrStoreNotPermitted:
        text = QStringLiteral("the role that store.conf names may not read the market store on the %1; the "
                              "server's administrator grants it: GRANT SELECT ON ALL TABLES IN SCHEMA public TO "
                              "the role")
                   .arg(storeFile);
        break;
    case quor::ErrStoreIncomplete:
        text = QStringLiteral("the database on the %1 is not a Velkora market store or is incomplete: some of its "
                              "tables are missing; point store.conf at an empty database (velkora-import or "
                              "velkora-update makes the tables) or restore the store")
                   .arg(storeFile);
        break;
    case quor::ErrStoreConfInvalid:
        // Here the store argument fills the reason after the colon, not a file or server name.
        text = QStringLiteral("the data folder's store.conf cannot be used: %1; it must be a small text file "
                              "holding one connection string")
                   .arg(storeFile);
        break;
    // From here on the codes concern an issue, a call or a list file, so the store argument goes
    // unused.
    case quor::ErrUnknownCode:
        text = QStringLiteral("no such issue code or data number");
        break;
    case quor::ErrBadArgument:
        text = QStringLiteral("an argument of the market store's call is not right");
        break;
    case quor::ErrNoData:
        text = QStringLiteral("there is no data of that period");
        break;
    case quor::ErrFileNotFound:
        text = QStringLiteral("the list file was not found");
        break;
    case quor::ErrFileDamaged:
        text = QStringLiteral("the list file is damaged");
        break;
    case quor::ErrWriteFailed:
        text = QStringLiteral("the list file could not be written");
        break;
    case quor::ErrIo:
        text = QStringLiteral("a file could not be read or written");
        break;
    default:
        // An unknown code returns at once, without the " (error N)" suffix, because its number is
        // already in the sentence.
        return QStringLiteral("the market store library gave error %1, which it does not explain").arg(code);
    }
    // Example: code 106 gives "there is no data of that period (error 106)".
    return text + QStringLiteral(" (error %1)").arg(code);
}

} // namespace suite
