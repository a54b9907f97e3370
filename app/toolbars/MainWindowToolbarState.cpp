/*
 * Reads and writes the toolbar part of a QMainWindow state record. parseToolbarState looks for a
 * marker byte from which the toolbar lines decode exactly to the end of the record and splits the
 * record there. composeToolbarState writes the untouched head back, followed by a freshly encoded
 * part with the fields in the same order. Each toolbar entry carries its name, a shown/vertical
 * flag byte, position, size and a floating place packed into two words.
 */
#include "app/toolbars/MainWindowToolbarState.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace toolbars {

namespace {

constexpr uchar kToolbarPartMarker = 0xfc; // the record's toolbar part, with floating places

// A floating place is kept in two words: bit 0 of the first marks floating, then
// x and y offset by 0x7fff and the width and height in the upper halves.
QRect unpackFloat(uint geom0, uint geom1, bool* floating)
{
    *floating = (geom0 & 1) != 0;
    if (!*floating)
        return {};
    // The x value and the width were stored one bit up, so dropping bit 0 brings x into the low 16
    // bits and the width into the bits above.
    geom0 >>= 1;
    const int x = int(geom0 & 0xffff) - 0x7fff;
    const int y = int(geom1 & 0xffff) - 0x7fff;
    return QRect(x, y, int((geom0 >> 16) & 0xffff), int((geom1 >> 16) & 0xffff));
}

void packFloat(const QRect& r, bool floating, uint* geom0, uint* geom1)
{
    *geom0 = 0;
    *geom1 = 0;
    // A docked toolbar gets two zero words. Example: x 10 and width 200 give 200 << 16 | 0x8009,
    // which is then shifted up one bit with bit 0 set; an x below -0x7fff is clamped and reads
    // back as -0x7fff.
    if (!floating)
        return;
    *geom0 = (uint(std::max(0, r.width())) & 0xffff) << 16;
    *geom1 = (uint(std::max(0, r.height())) & 0xffff) << 16;
    *geom0 |= uint(std::max(0, r.x() + 0x7fff)) & 0xffff;
    *geom1 |= uint(std::max(0, r.y() + 0x7fff)) & 0xffff;
    *geom0 = (*geom0 << 1) | 1;
}

bool readToolbarPart(QDataStream& in, std::vector<StateLine>* lines)
{
    qint32 lineCount = 0;
    in >> lineCount;
    // These bounds reject garbage when the marker byte merely occurs inside other data, since
    // parsing tries every candidate.
    if (in.status() != QDataStream::Ok || lineCount < 0 || lineCount > 1000)
        return false;
    for (qint32 l = 0; l < lineCount; ++l) {
        qint32 area = 0, count = 0;
        in >> area >> count;
        if (in.status() != QDataStream::Ok || area < 0 || area > 3 || count < 0 || count > 1000)
            return false;
        StateLine line;
        line.area = StateArea(area);
        for (qint32 k = 0; k < count; ++k) {
            StateToolbar t;
            uchar shown = 0;
            qint32 pos = 0, size = 0;
            quint32 geom0 = 0, geom1 = 0;
            in >> t.name >> shown >> pos >> size >> geom0 >> geom1;
            if (in.status() != QDataStream::Ok)
                return false;
            // Bit 0 of the flag byte is shown, bit 1 is vertical.
            t.shown = (shown & 1) != 0;
            t.vertical = (shown & 2) != 0;
            t.pos = pos;
            t.size = size;
            t.floatRect = unpackFloat(geom0, geom1, &t.floating);
            line.toolbars.push_back(t);
        }
        lines->push_back(std::move(line));
    }
    return true;
}

} // namespace

std::optional<MainWindowToolbarState> parseToolbarState(const QByteArray& saved)
{
    // The toolbar part is the last part of the record; the first marker from
    // which it reads exactly to the end is its start.
    for (qsizetype at = saved.indexOf(char(kToolbarPartMarker)); at >= 0;
         at = saved.indexOf(char(kToolbarPartMarker), at + 1)) {
        // Each attempt reads a fresh copy starting just after the marker, so a failed candidate
        // leaves nothing behind; atEnd rejects a candidate that decodes but leaves bytes over.
        QDataStream in(saved.mid(at + 1));
        std::vector<StateLine> lines;
        if (readToolbarPart(in, &lines) && in.atEnd())
            return MainWindowToolbarState{saved.left(at), std::move(lines)};
    }
    return std::nullopt;
}

QByteArray composeToolbarState(const MainWindowToolbarState& state)
{
    QByteArray out = state.head;
    QByteArray part;
    {
        // The stream lives only in this block, so it has finished writing into part before part is
        // appended.
        QDataStream s(&part, QIODevice::WriteOnly);
        s << uchar(kToolbarPartMarker) << qint32(state.lines.size());
        for (const StateLine& line : state.lines) {
            s << qint32(line.area) << qint32(line.toolbars.size());
            for (const StateToolbar& t : line.toolbars) {
                uint geom0 = 0, geom1 = 0;
                packFloat(t.floatRect, t.floating, &geom0, &geom1);
                s << t.name << uchar((t.shown ? 1 : 0) | (t.vertical ? 2 : 0)) << qint32(t.pos)
                  << qint32(t.size) << quint32(geom0) << quint32(geom1);
            }
        }
    }
    out.append(part);
    return out;
}

} // namespace toolbars
