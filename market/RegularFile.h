// Opening a file of the data folder for reading without ever blocking: a FIFO
// (or a link to one) would block open() until a writer came, and a device or
// a folder is no data file either. Only a regular file is opened.
#pragma once

#include <QFile>
#include <QString>

namespace market {

enum class RegularFileOpen {
    Opened,     // `file` is open for reading
    Missing,    // cannot be opened (absent, no permission, ...)
    NotRegular, // a FIFO, device, socket or folder: never read
};

RegularFileOpen openRegularFile(QFile& file, const QString& path);

} // namespace market
