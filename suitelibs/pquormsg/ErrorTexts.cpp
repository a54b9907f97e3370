/*
 * Maps the error codes of the suite libraries to Japanese explanations and builds the text of the
 * error box. For the market-database codes, it adds where the store is: a file line, or a server
 * line whose wording replaces the file-oriented advice for two codes.
 */
#include "suitelibs/pquormsg/ErrorTexts.h"

#include "StoreLocation.h"
#include "quor/quorerrors.h"

namespace quormsg {

namespace {

// The way back from a damaged store: write it anew from the market data.
QString rewriteTheStore()
{
    // Appended to both damaged-database texts, so they end with the same remedy.
    return QStringLiteral("データの取り込み (velkora-import) か更新をもう一度行ってください。");
}

} // namespace

// Codes not listed give nullopt, which errorMessageText turns into a generic line; Ok (0) is
// listed, so it gets a text too.
std::optional<QString> errorCodeText(int32_t code)
{
    switch (code) {
    case quor::Ok:
        return QStringLiteral("正常に終了しました。");
    case quor::ErrNotOpen:
        return QStringLiteral("株価データファイルが開かれていません。");
    case quor::ErrNoDatabase:
        return QStringLiteral("株価データベースが見つかりません。データフォルダを確認してください。");
    case quor::ErrDatabaseDamaged:
        return QStringLiteral("株価データベースが壊れているか、形式が違います。") + rewriteTheStore();
    case quor::ErrDatabasePartDamaged:
        return QStringLiteral("株価データベースの一部が壊れていて、銘柄のデータを読めません。") + rewriteTheStore();
    case quor::ErrDatabaseDenied:
        return QStringLiteral("株価データベースを読む権限がありません。ファイルの権限を確認してください。");
    case quor::ErrStoreTimeout:
        return QStringLiteral("株価データベースのサーバーが時間内に応答しませんでした。サーバーとネットワークを確認して、もう一度行ってください。");
    case quor::ErrStoreTooNew:
        return QStringLiteral("株価データベースは新しい版のプログラムで書かれています。このプログラムを更新してください。");
    case quor::ErrStoreNotPermitted:
        return QStringLiteral("このロールには株価データベースの表を読む権限がありません。"
                              "サーバーの管理者に GRANT SELECT ON ALL TABLES IN SCHEMA public TO ロール名 "
                              "で権限を与えてもらってください。");
    case quor::ErrStoreIncomplete:
        return QStringLiteral("このデータベースは Velkora の株価データベースではないか、表の一部が欠けています。"
                              "store.conf で空のデータベースを指定する (取り込みか更新で表が作られます) か、"
                              "データベースを復元してください。");
    case quor::ErrStoreConfInvalid:
        return QStringLiteral("データフォルダの store.conf を使えません。接続文字列を一行だけ書いた"
                              "小さなテキストファイルにしてください。");
    case quor::ErrUnknownCode:
        return QStringLiteral("指定された銘柄コードまたはデータ番号はありません。");
    case quor::ErrBadArgument:
        return QStringLiteral("引数が正しくありません。");
    case quor::ErrNoData:
        return QStringLiteral("指定された期間のデータがありません。");
    case quor::ErrFileNotFound:
        return QStringLiteral("リストファイルが見つかりません。");
    case quor::ErrFileDamaged:
        return QStringLiteral("リストファイルが壊れています。");
    case quor::ErrWriteFailed:
        return QStringLiteral("リストファイルに書き込めませんでした。");
    case quor::ErrIo:
        return QStringLiteral("ファイルの読み書きでエラーが発生しました。");
    case quor::ErrRegNoTool:
        return QStringLiteral("ツール番号が正しくありません。");
    case quor::ErrRegStore:
        return QStringLiteral("設定ファイルの読み書きができません。");
    case quor::ErrRegNoWindows:
        return QStringLiteral("実行中のツールを調べられませんでした。");
    case quor::ErrRegBadArgument:
        return QStringLiteral("設定の呼び出しの引数が正しくありません。");
    default:
        return std::nullopt;
    }
}

QString errorMessageText(const QString& libraryFile, int32_t code, const QString& storeFile)
{
    // A null or empty library name becomes a placeholder, so the head line never starts blank.
    const QString library = libraryFile.isEmpty() ? QStringLiteral("(不明なライブラリ)") : libraryFile;
    const QString head = QStringLiteral("%1 がエラー %2 を返しました。").arg(library).arg(code);
    const auto text = errorCodeText(code);
    // For an unknown code, storeFile is ignored and only the number is shown, e.g. code 77 gives
    // the head plus "エラー番号 77 の説明はありません。".
    if (!text)
        return head + QLatin1Char('\n') + QStringLiteral("エラー番号 %1 の説明はありません。").arg(code);
    // The user must know which file or server is meant before acting on it.
    if (quor::isStoreFileError(code) && !storeFile.isEmpty()) {
        // A store that is a local file keeps the generic text and adds a "ファイル:" line with the
        // path.
        if (!quorstd::describesServer(storeFile.toStdString()))
            return head + QLatin1Char('\n') + *text + QLatin1Char('\n') + QStringLiteral("ファイル: ") + storeFile;
        QString serverText = *text;
        // With a server, the missing-database and denied codes get replacement texts, because
        // advice about files and file permissions does not apply. Every other store code keeps its
        // text and gains a "サーバー:" line.
        if (code == quor::ErrNoDatabase)
            serverText = QStringLiteral("株価データベースのサーバーに接続できないか、まだデータがありません。"
                                        "サーバーを起動するか、データフォルダの store.conf のホスト、ポート、"
                                        "データベース名を確認してください。");
        else if (code == quor::ErrDatabaseDenied)
            serverText = QStringLiteral("サーバーがこのユーザーのロールかパスワードを受け付けませんでした。"
                                        "store.conf のロールと ~/.pgpass のパスワードを確認してください。");
        return head + QLatin1Char('\n') + serverText + QLatin1Char('\n') + QStringLiteral("サーバー: ") + storeFile;
    }
    // Codes that are not store errors, and store errors without a known location, get the head and
    // the explanation only.
    return head + QLatin1Char('\n') + *text;
}

QString errorMessageCaption() { return QStringLiteral("エラー"); }

} // namespace quormsg
