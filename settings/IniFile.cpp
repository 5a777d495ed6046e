#include "settings/IniFile.h"

#include "settings/IniValues.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

namespace {

const QByteArray utf8ByteOrderMark("\xEF\xBB\xBF");
constexpr int utf8Mib = 106;

QString decodedWithoutLoss(QTextCodec *codec, const QByteArray &bytes, bool *ok)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    *ok = state.invalidChars == 0 && state.remainingChars == 0;
    return text;
}

std::optional<QString> decodedUtf8(const QByteArray &bytes)
{
    bool ok = false;
    const QString text = decodedWithoutLoss(QTextCodec::codecForMib(utf8Mib), bytes, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

// A file that is not UTF-8 was most likely written by an editor in the
// system's code page (GBK on a Chinese Windows). Where that code page is
// UTF-8 itself, or the bytes do not come back the same from the code page,
// the tool cannot tell what was meant and must not guess: it would show
// and later write back a wrong folder.
std::optional<QString> decodedInLocalCodePage(const QByteArray &bytes)
{
    QTextCodec *const codec = QTextCodec::codecForLocale();
    if (!codec || codec->mibEnum() == utf8Mib)
        return std::nullopt;
    bool ok = false;
    const QString text = decodedWithoutLoss(codec, bytes, &ok);
    if (!ok || codec->fromUnicode(text) != bytes)
        return std::nullopt;
    return text;
}

// Notepad's "Unicode" and "Unicode big endian": the mark names the
// encoding, so nothing is guessed.
std::optional<QString> decodedUtf16(const QByteArray &bytes)
{
    const char *codecName = nullptr;
    if (bytes.startsWith("\xFF\xFE"))
        codecName = "UTF-16LE";
    else if (bytes.startsWith("\xFE\xFF"))
        codecName = "UTF-16BE";
    QTextCodec *const codec = codecName ? QTextCodec::codecForName(codecName) : nullptr;
    if (!codec)
        return std::nullopt;
    bool ok = false;
    const QString text = decodedWithoutLoss(codec, bytes.mid(2), &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

bool startsWithUtf16ByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// Keys and group names as QSettings writes them: '\' for '/', "%XX" and
// "%UXXXX" for other characters.
QString unescapedKey(const QString &key)
{
    QString result;
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < key.size()) {
            const bool wide = key.at(i + 1) == QLatin1Char('U');
            const int digitsAt = i + (wide ? 2 : 1);
            const int digits = wide ? 4 : 2;
            bool ok = false;
            const uint code = key.mid(digitsAt, digits).toUInt(&ok, 16);
            if (ok && digitsAt + digits <= key.size()) {
                result += QChar(static_cast<ushort>(code));
                i = digitsAt + digits - 1;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// The group a "[...]" line opens; "[General]" holds keys without a group.
QString groupOfSectionLine(const QString &trimmedLine)
{
    const int close = trimmedLine.indexOf(QLatin1Char(']'));
    const QString name = trimmedLine.mid(1, close < 0 ? -1 : close - 1).trimmed();
    if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
        return name.mid(1);
    return unescapedKey(name);
}

bool isComment(const QString &trimmedLine)
{
    return trimmedLine.isEmpty() || trimmedLine.startsWith(QLatin1Char(';'))
        || trimmedLine.startsWith(QLatin1Char('#'));
}

bool isSection(const QString &trimmedLine)
{
    return trimmedLine.startsWith(QLatin1Char('['));
}

QString groupOfKey(const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash);
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile IniFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return IniFile();
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        IniFile unreadable;
        unreadable.m_reading = Reading::Unreadable;
        return unreadable;
    }
    return fromBytes(file.readAll());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    std::optional<QString> text;
    if (bytes.startsWith(utf8ByteOrderMark)) {
        ini.m_byteOrderMark = true;
        text = decodedUtf8(bytes.mid(utf8ByteOrderMark.size()));
    } else if (startsWithUtf16ByteOrderMark(bytes)) {
        // Written back in UTF-8 with its mark, which Notepad reads as
        // readily as the UTF-16 it was saved in.
        text = decodedUtf16(bytes);
        ini.m_byteOrderMark = true;
    } else {
        text = decodedUtf8(bytes);
        if (!text) {
            text = decodedInLocalCodePage(bytes);
            // Written back in UTF-8; the mark tells editors that would
            // otherwise take it for the code page it came in.
            ini.m_byteOrderMark = text.has_value();
        }
    }
    if (!text) {
        ini.m_reading = Reading::Refused;
        return ini;
    }
    ini.m_reading = Reading::Read;
    const int firstBreak = text->indexOf(QLatin1Char('\n'));
    if (firstBreak >= 0)
        ini.m_lineBreak = firstBreak > 0 && text->at(firstBreak - 1) == QLatin1Char('\r') ? QStringLiteral("\r\n")
                                                                                           : QStringLiteral("\n");
    if (text->isEmpty())
        return ini;
    ini.m_lines = text->split(QLatin1Char('\n'));
    for (QString &line : ini.m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return ini;
}

QList<IniFile::Entry> IniFile::entries() const
{
    QList<Entry> found;
    QString group;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const QString trimmed = line.trimmed();
        if (isComment(trimmed))
            continue;
        if (isSection(trimmed)) {
            group = groupOfSectionLine(trimmed);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = unescapedKey(withoutIniBlanks(line.left(equals)));
        int valueAt = equals + 1;
        while (valueAt < line.size() && isIniBlank(line.at(valueAt)))
            ++valueAt;
        found.append({i, group.isEmpty() ? key : group + QLatin1Char('/') + key, valueAt});
    }
    return found;
}

QStringList IniFile::keys() const
{
    QStringList found;
    for (const Entry &entry : entries()) {
        if (!found.contains(entry.key, Qt::CaseInsensitive))
            found.append(entry.key);
    }
    return found;
}

QStringList IniFile::groups() const
{
    QStringList found;
    for (const QString &line : m_lines) {
        const QString trimmed = line.trimmed();
        if (!isSection(trimmed))
            continue;
        const QString group = groupOfSectionLine(trimmed);
        if (!group.isEmpty() && !found.contains(group, Qt::CaseInsensitive))
            found.append(group);
    }
    return found;
}

std::optional<QString> IniFile::rawValue(const QString &key) const
{
    const QList<Entry> all = entries();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (sameKey(it->key, key))
            return withoutIniBlanks(m_lines.at(it->line).mid(it->valueAt));
    }
    return std::nullopt;
}

void IniFile::setRawValue(const QString &key, const QString &rawValue)
{
    const QList<Entry> all = entries();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (sameKey(it->key, key)) {
            QString &line = m_lines[it->line];
            line = line.left(it->valueAt) + rawValue;
            return;
        }
    }
    const QString group = groupOfKey(key);
    const QString name = group.isEmpty() ? key : key.mid(group.size() + 1);
    const QString line = name + QLatin1Char('=') + rawValue;
    const int at = lineToInsertAt(group);
    if (at >= 0) {
        m_lines.insert(at, line);
        return;
    }
    // A new group at the end, set off by an empty line as QSettings did.
    while (!m_lines.isEmpty() && m_lines.constLast().trimmed().isEmpty())
        m_lines.removeLast();
    if (!m_lines.isEmpty())
        m_lines.append(QString());
    m_lines.append(QLatin1Char('[') + group + QLatin1Char(']'));
    m_lines.append(line);
}

// After the last key of the group's last section; -1 when there is none.
// Comments at the end of a section usually speak of the next one, so a new
// key goes before them.
int IniFile::lineToInsertAt(const QString &group) const
{
    int sectionLine = -1;
    QString current;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString trimmed = m_lines.at(i).trimmed();
        if (isSection(trimmed)) {
            current = groupOfSectionLine(trimmed);
            if (sameKey(current, group))
                sectionLine = i;
        }
    }
    if (group.isEmpty() && sectionLine < 0) {
        // Keys without a group come before the first section.
        for (int i = 0; i < m_lines.size(); ++i) {
            if (isSection(m_lines.at(i).trimmed()))
                return i;
        }
        return m_lines.size();
    }
    if (sectionLine < 0)
        return -1;
    int after = sectionLine + 1;
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QString trimmed = m_lines.at(i).trimmed();
        if (isSection(trimmed))
            break;
        if (!isComment(trimmed))
            after = i + 1;
    }
    return after;
}

QByteArray IniFile::toUtf8() const
{
    QByteArray bytes = m_byteOrderMark ? utf8ByteOrderMark : QByteArray();
    QString text = m_lines.join(m_lineBreak);
    if (!text.isEmpty() && !m_lines.constLast().isEmpty())
        text += m_lineBreak;
    bytes += text.toUtf8();
    return bytes;
}

bool IniFile::write(const QString &path) const
{
    QSaveFile file(path);
    // A folder the tool may not create files in, with a settings.ini it
    // may write: written in place then.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toUtf8());
    return file.commit();
}
