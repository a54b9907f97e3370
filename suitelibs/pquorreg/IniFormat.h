// The text form of the registry store: one group per key, named by the key's
// full path ("[Software\Velkora\Common]"), one "name=value" line per value.
// Backslash escapes keep any value on one line.
//
// The store is shared with the suite's other tools, so a document keeps every
// line as it was read and regenerates only the lines it changes: values in
// another encoding stay byte for byte, and lines that cannot be read (a header
// without its "]", a line without "=", comments) stay where they are. Values
// under a header that cannot be read belong to no key.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quorreg {

QString foldName(const QString& name);
// "\A\\B\" -> "A\B"; empty when the path is empty or has a character a
// group header cannot hold (line breaks, '[' and ']').
QString normalizeKeyPath(const QString& path);

class IniDocument {
public:
    static IniDocument parse(const QByteArray& bytes);
    QByteArray serialize() const;

    // Key paths and value names compare without regard to case, as the
    // registry does; when a value appears twice, the last one counts.
    std::optional<QString> value(const QString& keyPath, const QString& name) const;
    // Returns whether the document changed. An existing value keeps the
    // spelling of its name; a new one goes at the end of its key.
    bool setValue(const QString& keyPath, const QString& name, const QString& text);
    // Removes the key and every key below it; returns whether anything went.
    bool removeKey(const QString& keyPath);

    // Every readable key path, in file order (a path may repeat).
    QStringList keyPaths() const;

private:
    struct Line {
        QByteArray raw;        // as read or as last written, without the line end
        bool isValue = false;  // a readable "name=value" line under a readable header
        QString name;
        QString folded;
        QString text;
    };
    struct Section {
        QString path;          // empty: the lines before the first header, or an unreadable header
        QString folded;
        std::vector<Line> lines; // the header line first, when there is one
        bool hasHeader = false;
    };

    static Line valueLine(const QString& name, const QString& text);

    std::vector<Section> sections_ = std::vector<Section>(1); // the first: lines before any header
};

} // namespace quorreg
