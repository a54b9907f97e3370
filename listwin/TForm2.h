// The speed and step dialog: how fast the list windows scroll and how many
// rows a step moves. Created, shown modally and freed by the frame for each
// use; its OK changes the settings in memory and never refuses.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "state/AppSettings.h"

class QTimer;
namespace Ui {
class TForm2;
}

namespace listwin {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // activeScrollTimer gives the active list window's scroll timer at OK
    // time, or null when no list window is active.
    TForm2(app::AppSettings& settings, std::function<QTimer*()> activeScrollTimer, QWidget* parent = nullptr);
    ~TForm2() override;

    int32_t InitialMilliSecPerRow = 0;
    int32_t InitialStep = 0;

public slots:
    void RadioButton1Click();
    void RadioButton2Click();
    void Edit1Change();
    void Edit2Change();
    void Edit2Click();
    void BitBtn1Click(); // stores the settings, then closes with OK
    void BitBtn2Click(); // closes with cancel; nothing is stored

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TForm2> ui;
    app::AppSettings& settings_;
    std::function<QTimer*()> activeScrollTimer_;
};

} // namespace listwin
