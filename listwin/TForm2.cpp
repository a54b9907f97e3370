#include "listwin/TForm2.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "listwin/SpeedDialogRules.h"
#include "listwin/TimerInterval.h"
#include "ui_TForm2.h"

namespace listwin {

namespace {

// The edits' length limits bind typing only: a text the dialog itself puts in
// (a stored value of more digits) stays whole, so that OK reads what is shown
// rather than a cut-off number. Shortening such a text is always allowed.
class TypingLengthLimit : public QValidator {
public:
    TypingLengthLimit(QLineEdit* edit, int maxLength) : QValidator(edit), maxLength_(maxLength)
    {
        accepted_ = edit->text().size();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text.size(); });
    }
    State validate(QString& input, int&) const override
    {
        return input.size() <= maxLength_ || input.size() <= accepted_ ? Acceptable : Invalid;
    }
    // A text the dialog puts in is taken whole.
    void allow(qsizetype length) { accepted_ = std::max(accepted_, length); }

private:
    int maxLength_;
    qsizetype accepted_ = 0; // length of the text the edit holds before this change
};

// Sets an edit's text from the dialog's side, past its typing limit if need be.
void setWholeText(QLineEdit* edit, const QString& text)
{
    if (auto* limit = dynamic_cast<TypingLengthLimit*>(const_cast<QValidator*>(edit->validator())))
        limit->allow(text.size());
    edit->setText(text);
}

constexpr int kEdit1MaxLength = 6;
constexpr int kEdit2MaxLength = 3;

} // namespace

TForm2::TForm2(app::AppSettings& settings, std::function<QTimer*()> activeScrollTimer, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>()), settings_(settings),
      activeScrollTimer_(std::move(activeScrollTimer))
{
    ui->setupUi(this);
    setFixedSize(441, 249);

    QFont formFont(QStringLiteral("ＭＳ Ｐゴシック"));
    formFont.setPixelSize(12);
    setFont(formFont);
    QFont editFont(QStringLiteral("ＭＳ ゴシック"));
    editFont.setPixelSize(13);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2}) {
        edit->setFont(editFont);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ui->Edit1->setValidator(new TypingLengthLimit(ui->Edit1, kEdit1MaxLength));
    ui->Edit2->setValidator(new TypingLengthLimit(ui->Edit2, kEdit2MaxLength));
    ui->Edit2->installEventFilter(this);

    connect(ui->RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connect(ui->RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TForm2::Edit2Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);

    FormCreate();

    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect place = rect();
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ui->Edit1->setToolTip(speedHint(ui->Edit1->text()));
    ui->Edit2->setToolTip(stepHint(ui->Edit2->text()));
    InitialMilliSecPerRow = settings_.MilliSecPerRow;
    InitialStep = settings_.Step;
    setWholeText(ui->Edit1, secondsPerRowText(settings_.MilliSecPerRow));
    setWholeText(ui->Edit2, QString::number(settings_.Step));
    if (settings_.SpeedSw) {
        ui->RadioButton2->setChecked(true);
        ui->Edit1->setEnabled(true);
    } else {
        ui->RadioButton1->setChecked(true);
        ui->Edit1->setEnabled(false);
    }
}

void TForm2::RadioButton1Click() { ui->Edit1->setEnabled(false); }
void TForm2::RadioButton2Click() { ui->Edit1->setEnabled(true); }

void TForm2::Edit1Change() { ui->Edit1->setToolTip(speedHint(ui->Edit1->text())); }
void TForm2::Edit2Change() { ui->Edit2->setToolTip(stepHint(ui->Edit2->text())); }
void TForm2::Edit2Click() { ui->Edit2->selectAll(); }

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // After the line edit has placed the cursor for the click, the whole text is selected.
    if (watched == ui->Edit2 && event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, &TForm2::Edit2Click);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::BitBtn1Click()
{
    const SpeedChoice speed = speedAtOk(ui->RadioButton1->isChecked(), ui->Edit1->text(), InitialMilliSecPerRow);
    if (speed.edit1Text)
        setWholeText(ui->Edit1, *speed.edit1Text);
    settings_.MilliSecPerRow = speed.milliSecPerRow;
    settings_.SpeedSw = speed.speedSw;

    if (QTimer* timer = activeScrollTimer_ ? activeScrollTimer_() : nullptr)
        timer->setInterval(timerIntervalFor(settings_.MilliSecPerRow));

    const StepChoice step = stepAtOk(ui->Edit2->text(), InitialStep);
    if (step.edit2Text)
        setWholeText(ui->Edit2, *step.edit2Text);
    settings_.Step = step.step;

    accept();
}

void TForm2::BitBtn2Click() { reject(); }

} // namespace listwin
