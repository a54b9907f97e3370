/*
 * Parses the store's text into sections of lines and answers lookups, writes and key removals on
 * that structure. Each line keeps its raw bytes, and serialize joins those bytes again with '\n',
 * so only lines built by valueLine differ from what was read. Key paths pass through
 * normalizeKeyPath and foldName before any comparison. The first section always exists and holds
 * the lines before any header.
 */
#include "suitelibs/pquorreg/IniFormat.h"

#include <QList>
#include <QStringList>

namespace quorreg {

namespace {

// Backslash, CR and LF are escaped in both names and values. '=', '[' and ';' are escaped only in
// names: an unescaped '=' would end the name early, and a leading '[' or ';' would be read as a
// header or a comment. For example, the name "a=b" is written as "a\=b".
QString escape(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (isName && (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(';')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Reads up to an unescaped stop character (none for values); false on a
// dangling backslash.
bool unescape(const QString& line, qsizetype& pos, QChar stop, QString& out)
{
    while (pos < line.size()) {
        const QChar c = line[pos];
        // The stop character is left at pos rather than consumed, so the caller can check for it
        // and step over it.
        if (!stop.isNull() && c == stop)
            return true;
        ++pos;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        // Any other escaped character stands for itself, so "\=" yields '=' and "\\" yields '\'.
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += e;
    }
    // Reaching the line's end is success only for a value. For a name it means the line has no
    // '='.
    return stop.isNull();
}

// Strips one trailing CR so CRLF files parse, while Line::raw keeps the CR for serializing.
QByteArray withoutCr(const QByteArray& raw)
{
    return raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
}

bool isBlank(const QByteArray& raw)
{
    return withoutCr(raw).trimmed().isEmpty();
}

} // namespace

QString foldName(const QString& name) { return name.toCaseFolded(); }

// Tab and the other control characters are rejected along with line breaks.
QString normalizeKeyPath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString joined = parts.join(QLatin1Char('\\'));
    for (const QChar c : joined)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control)
            return {};
    return joined;
}

// The raw bytes are the UTF-8 of the escaped form, so a regenerated line is UTF-8 whatever
// encoding the file used before.
IniDocument::Line IniDocument::valueLine(const QString& name, const QString& text)
{
    Line line;
    line.raw = (escape(name, true) + QLatin1Char('=') + escape(text, false)).toUtf8();
    line.isValue = true;
    line.name = name;
    line.folded = foldName(name);
    line.text = text;
    return line;
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    // A final '\n' leaves an empty last piece, which is dropped. "a\nb\n" therefore gives two
    // lines, and serialize's '\n' after each line restores it. "a\nb" also gives two lines but
    // comes back as "a\nb\n".
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (const QByteArray& raw : lines) {
        const QByteArray bare = withoutCr(raw);
        Line line;
        line.raw = raw;
        // Any line starting with '[' opens a new section. Without a closing ']', or when
        // normalizeKeyPath rejects the inside (for example "[]" or "[a[b]"), the path stays empty
        // and the values below belong to no key.
        if (bare.startsWith('[')) {
            Section section;
            section.hasHeader = true;
            if (bare.endsWith(']')) {
                section.path = normalizeKeyPath(QString::fromUtf8(bare.mid(1, bare.size() - 2)));
                section.folded = foldName(section.path);
            }
            section.lines.push_back(std::move(line));
            doc.sections_.push_back(std::move(section));
            continue;
        }
        // back() always exists because sections_ starts with one section and parse never removes
        // any.
        Section& current = doc.sections_.back();
        const QString text = QString::fromUtf8(bare);
        if (!current.path.isEmpty() && !text.isEmpty() && !text.startsWith(QLatin1Char(';'))) {
            qsizetype pos = 0;
            QString name, value;
            // A name with no '=' leaves pos at the line's end and fails the size check. A dangling
            // backslash in either the name or the value leaves the line as a non-value that is
            // kept raw.
            if (unescape(text, pos, QLatin1Char('='), name) && pos < text.size()) {
                ++pos; // the '='
                if (unescape(text, pos, QChar(), value)) {
                    line.isValue = true;
                    line.folded = foldName(name);
                    line.name = std::move(name);
                    line.text = std::move(value);
                }
            }
        }
        current.lines.push_back(std::move(line));
    }
    return doc;
}

// Every line, the last one included, is followed by '\n'. A CR kept in raw stays before it.
QByteArray IniDocument::serialize() const
{
    QByteArray out;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            out += line.raw;
            out += '\n';
        }
    }
    return out;
}

// Every matching section and line is scanned and the last match is kept, so a later duplicate
// group or line wins.
std::optional<QString> IniDocument::value(const QString& keyPath, const QString& name) const
{
    const QString path = foldName(normalizeKeyPath(keyPath));
    if (path.isEmpty())
        return std::nullopt;
    const QString folded = foldName(name);
    std::optional<QString> found;
    for (const Section& section : sections_) {
        if (section.path.isEmpty() || section.folded != path)
            continue;
        for (const Line& line : section.lines)
            if (line.isValue && line.folded == folded)
                found = line.text;
    }
    return found;
}

// The match that gets rewritten is the last one, the same line value() reads. Writing an equal
// text returns false, which lets apply skip replacing the file.
bool IniDocument::setValue(const QString& keyPath, const QString& name, const QString& text)
{
    const QString path = normalizeKeyPath(keyPath);
    if (path.isEmpty())
        return false;
    const QString foldedPath = foldName(path);
    const QString folded = foldName(name);
    Line* last = nullptr;
    Section* lastSection = nullptr;
    for (Section& section : sections_) {
        if (section.path.isEmpty() || section.folded != foldedPath)
            continue;
        lastSection = &section;
        for (Line& line : section.lines)
            if (line.isValue && line.folded == folded)
                last = &line;
    }
    if (last) {
        if (last->text == text)
            return false;
        *last = valueLine(last->name, text); // the spelling of the first write stays
        return true;
    }
    if (lastSection) {
        // After the key's last line that is not blank, so that the blank line
        // between groups stays between them.
        auto at = lastSection->lines.end();
        // The loop stops at begin()+1 so it never moves past the header line. For lines [header,
        // a=1, "", ""], the new value goes in at index 2, before both blank lines.
        while (at != lastSection->lines.begin() + 1 && isBlank((at - 1)->raw))
            --at;
        lastSection->lines.insert(at, valueLine(name, text));
        return true;
    }
    // When no section matches, a new group is appended at the end. A blank separator line is added
    // first only when the previous section ends in a line that is not blank. The initial section
    // of an empty document has no lines, so no separator is added at the top.
    Section& previous = sections_.back();
    if (!previous.lines.empty() && !isBlank(previous.lines.back().raw))
        previous.lines.push_back(Line{});
    Section section;
    section.path = path;
    section.folded = foldedPath;
    section.hasHeader = true;
    // The header is written from the normalized path without escaping, which is sound only because
    // normalizeKeyPath already rejected '[', ']' and control characters.
    section.lines.push_back(Line{(QLatin1Char('[') + path + QLatin1Char(']')).toUtf8()});
    section.lines.push_back(valueLine(name, text));
    section.lines.push_back(Line{});
    sections_.push_back(std::move(section));
    return true;
}

// Whole sections go, with their header, comments and unreadable lines. The child test uses the
// path plus '\', so removing "A" removes "A\B" but not "AB".
bool IniDocument::removeKey(const QString& keyPath)
{
    const QString path = foldName(normalizeKeyPath(keyPath));
    if (path.isEmpty())
        return false;
    const QString below = path + QLatin1Char('\\');
    bool removed = false;
    for (auto it = sections_.begin(); it != sections_.end();) {
        if (!it->path.isEmpty() && (it->folded == path || it->folded.startsWith(below))) {
            it = sections_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

QStringList IniDocument::keyPaths() const
{
    QStringList paths;
    for (const Section& section : sections_)
        if (!section.path.isEmpty())
            paths << section.path;
    return paths;
}

} // namespace quorreg
