#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// settings.ini as lines of text, read the way operators write it and the
// way earlier copies of the tool (QSettings) wrote it: "[group]" lines,
// "key=value" lines, and comment lines that begin with ';' or '#'. Setting
// a value rewrites that one line (or adds one); every other line, comments
// and keys the tool does not know included, stays as it was.
//
// Values are kept as written (the raw text after '=', without the blanks
// around it); what they mean is for AppSettings to say, key by key.
class IniFile
{
public:
    enum class Reading {
        Missing,  // no file or folder of that name
        Read,        // read
        Unreadable,  // there, but a folder or a file that could not be opened; reads as one without lines
        Refused,     // neither UTF-8, UTF-16 with its mark, nor text in the system's code page
    };

    static IniFile read(const QString &path);

    // The file's bytes: UTF-8 with or without a byte-order mark, UTF-16
    // with its mark (either byte order), or else the system's code page
    // when they are text in it.
    static IniFile fromBytes(const QByteArray &bytes);

    Reading reading() const { return m_reading; }

    // The raw value of "group/key" on the last line that sets it; keys are
    // compared without regard to letter case, as QSettings does on Windows.
    std::optional<QString> rawValue(const QString &key) const;

    // Every "group/key" the file sets, in the order of its lines, each once
    // (as first written); keys without a group have no "/".
    QStringList keys() const;

    // Every group a "[...]" line opens, each once; "General" is none.
    QStringList groups() const;

    // Replaces the value on the line that rawValue reads, or adds a line at
    // the end of the key's group (a new group at the end of the file).
    void setRawValue(const QString &key, const QString &rawValue);

    // The whole text in UTF-8, with a byte-order mark when the file had one
    // or was read in UTF-16 or the system's code page.
    QByteArray toUtf8() const;

    // Writes toUtf8() to path in one step (a new file beside it, then
    // renamed), so that an interrupted write never leaves half a file.
    bool write(const QString &path) const;

private:
    struct Entry
    {
        int line = -1;
        QString key;       // "group/key"
        int valueAt = 0;   // where the raw value starts in the line
    };

    QList<Entry> entries() const;
    int lineToInsertAt(const QString &group) const;

    Reading m_reading = Reading::Missing;
    QStringList m_lines;
    // Lines are written back with the breaks the file had, as QSettings
    // wrote them on this system when it has none yet.
#ifdef Q_OS_WIN
    QString m_lineBreak = QStringLiteral("\r\n");
#else
    QString m_lineBreak = QStringLiteral("\n");
#endif
    bool m_byteOrderMark = false;
};
