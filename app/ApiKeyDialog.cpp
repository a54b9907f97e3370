/*
 * Collects a data-service API key and plan in a modal dialog. The constructor fills the plan list
 * and wires the buttons. The OK button is enabled only while the key field passes
 * apiKeyLooksValid. After the dialog is accepted, the caller reads the key with takeKey(), which
 * also empties the field, and reads the plan with plan().
 */
#include "app/ApiKeyDialog.h"

#include <QPushButton>

#include "app/ApiKeyFile.h"
#include "ui_ApiKeyDialog.h"

namespace app {

ApiKeyDialog::ApiKeyDialog(Purpose purpose, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ApiKeyDialog>())
{
    ui->setupUi(this);
    // Only the first-use text explains where the key is kept; the replace text says no stored key
    // is shown.
    ui->IntroLabel->setText(
        purpose == Purpose::FirstUse
            ? QStringLiteral("市場データの取得には J-Quants の API キーが必要です。キーと契約プランを入力してください。"
                             "キーはあなただけが読めるファイルに保存され、以後表示されません。")
            : QStringLiteral("保存済みの API キーは表示しません。新しいキーを入力すると置き換えます。"));
    // What each plan gets, as the service documents it.
    const struct {
        const char* name;
        const char* text;
    } plans[] = {
        {"free", "Free：1 分に 5 回、12 週前までの 2 年分"},
        {"light", "Light：1 分に 60 回、5 年分"},
        {"standard", "Standard：1 分に 120 回、10 年分"},
        {"premium", "Premium：1 分に 500 回、全期間"},
    };
    // Each entry's name is its item data, which plan() returns. The first entry, free, is selected
    // by default.
    for (const auto& p : plans)
        ui->PlanBox->addItem(QString::fromUtf8(p.text), QString::fromLatin1(p.name));
    ui->KeyEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(ui->KeyEdit, &QLineEdit::textChanged, this, &ApiKeyDialog::keyEdited);
    connect(ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once at the start so that OK begins disabled while the field is empty.
    keyEdited();
}

// The typed key does not outlive the dialog in its field.
ApiKeyDialog::~ApiKeyDialog() { ui->KeyEdit->clear(); }

QByteArray ApiKeyDialog::takeKey()
{
    QByteArray key = ui->KeyEdit->text().toUtf8();
    ui->KeyEdit->clear();
    return key;
}

QString ApiKeyDialog::plan() const { return ui->PlanBox->currentData().toString(); }

void ApiKeyDialog::keyEdited()
{
    const QString text = ui->KeyEdit->text();
    const bool valid = apiKeyLooksValid(text.toUtf8());
    ui->ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(valid);
    // An empty field shows no complaint but still leaves OK disabled.
    ui->ProblemLabel->setText(valid || text.isEmpty()
                                  ? QString()
                                  : QStringLiteral("API キーは空白や改行を含まない 1 行の英数字と記号です"));
}

} // namespace app
