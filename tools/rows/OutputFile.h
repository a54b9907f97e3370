// Where --output names, the rows go as "> FILE" would put them, but never
// half written: a regular file is replaced atomically (a temporary file beside
// it, renamed over it, its permissions kept); a link leads to the file it
// names, which gets the rows while the link stays; a device or a FIFO is
// written through, never replaced.
#pragma once

#include <QByteArray>
#include <QString>

namespace rowstool {

// False with the reason (the system's text for the failing call) in *error.
bool writeOutputFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace rowstool
