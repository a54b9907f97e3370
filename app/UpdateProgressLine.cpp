/*
 * Turns one line of the updater's output into its four counts. The line splits on single spaces
 * into exactly five words, the first "progress". Each other word must be plain decimal digits
 * within its field's range, else the line counts as the run's own text.
 */
#include "app/UpdateProgressLine.h"

#include <QByteArray>
#include <QList>

namespace app {

namespace {

// A count as the updater writes it: decimal digits only.
std::optional<int64_t> count(const QByteArray& word, int64_t highest)
{
    // At most 18 digits stay below INT64_MAX, so toLongLong cannot overflow; a sign, a space or a
    // letter fails the word.
    if (word.isEmpty() || word.size() > 18)
        return std::nullopt;
    for (const char c : word)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int64_t value = word.toLongLong();
    return value <= highest ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

std::optional<UpdateProgressLine> UpdateProgressLine::parse(QByteArrayView line)
{
    const QList<QByteArray> words = line.toByteArray().split(' ');
    if (words.size() != 5 || words[0] != "progress")
        return std::nullopt;
    // Three fields land in int, so they stop at 2147483647; only requests may use the full int64
    // range.
    constexpr int64_t kInt = 0x7FFFFFFF;
    const auto done = count(words[1], kInt);
    const auto total = count(words[2], kInt);
    const auto requests = count(words[3], INT64_MAX);
    const auto waiting = count(words[4], kInt);
    if (!done || !total || !requests || !waiting)
        return std::nullopt;
    return UpdateProgressLine{int(*done), int(*total), *requests, int(*waiting)};
}

} // namespace app
