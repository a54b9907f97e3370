// What the speed and step dialog makes of its edits, free of widgets: the
// seconds-per-row text, reading a decimal number, and the OK step's results,
// with the fall-back to the values the dialog opened with.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace listwin {

// Milliseconds per row as seconds, "%5.3f" of the single-precision quotient:
// 1 -> "0.001", 1500 -> "1.500".
QString secondsPerRowText(int32_t milliSecPerRow);

// A decimal number: leading blanks, an optional sign, digits with "." as the
// decimal point, an optional exponent; nothing may follow. Empty when the text
// is not such a number. Too large a magnitude reads as infinite.
std::optional<double> readDecimal(const QString& text);

// The nearest whole number, a half to the even neighbour, kept within the
// range of a signed 32-bit number.
int32_t roundHalfEven(double value);

// The hints that follow the edits' texts.
QString speedHint(const QString& edit1Text); // "0.500秒に１行移動"
QString stepHint(const QString& edit2Text);  // "10行毎に移動"

struct SpeedChoice {
    int32_t milliSecPerRow = 1;
    bool speedSw = false;
    std::optional<QString> edit1Text; // set when the edit shows the opening value again
};
// The speed at OK: the fastest choice, or the seconds of Edit1 (at least 0.001).
SpeedChoice speedAtOk(bool fastest, const QString& edit1Text, int32_t initialMilliSecPerRow);

struct StepChoice {
    int32_t step = 1;
    std::optional<QString> edit2Text; // set when the edit shows the opening value again
};
// The step at OK: Edit2's number rounded; its opening value when it is no number.
StepChoice stepAtOk(const QString& edit2Text, int32_t initialStep);

// The step a text longer than this takes is 1000 (only a stored step of five
// or more digits can put such a text into the edit).
constexpr int kLongestStepText = 4;
constexpr int32_t kStepForLongText = 1000;

} // namespace listwin
