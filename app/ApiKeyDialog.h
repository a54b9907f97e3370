// Asks for the data service's API key and the plan it belongs to, on the first
// update from the program or to replace the stored key. The key is typed into
// a hidden field and never shown; a stored key is never read back into it.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class ApiKeyDialog;
}

namespace app {

class ApiKeyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { FirstUse, Replace };

    explicit ApiKeyDialog(Purpose purpose, QWidget* parent = nullptr);
    ~ApiKeyDialog() override;

    // The key as typed; the field is emptied.
    QByteArray takeKey();
    // The plan as velkora-update's --plan names it: free, light, standard or premium.
    QString plan() const;

private:
    void keyEdited();

    std::unique_ptr<Ui::ApiKeyDialog> ui;
};

} // namespace app
