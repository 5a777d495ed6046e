#pragma once

#include <QString>

// What the raw value of a settings.ini line (the text after '=', without
// the blanks around it) means. Earlier copies of the tool wrote the file
// with QSettings; operators write it by hand. Both must read as meant.

// A folder: the text as written, so that "C:\package" is C:\package and
// ';' and ',' belong to it. QSettings' own form, which doubles every
// backslash, quotes a value with ';', ',', '=' or blanks at its ends and
// writes other than ASCII as "\xNNNN", is recognised and undone: a value
// in which every backslash starts one of those escapes ("C:\\package",
// "D:/\x6253\x5305") reads as QSettings meant it. Two backslashes at the
// start of an unquoted value followed by anything but a backslash are the
// start of a network path as typed.
QString folderFromIniValue(const QString &rawValue);

// The raw value that folderFromIniValue reads back as folder: the text
// itself wherever that reads back unchanged, else quoted, else quoted in
// QSettings' form.
QString iniValueFromFolder(const QString &folder);

// The blanks of the format: spaces and tabs, which QSettings took off keys
// and values at both ends (a line break or other white space it kept).
bool isIniBlank(QChar c);
QString withoutIniBlanks(const QString &text);

// Any other value, read exactly as QSettings read it: escapes, quotes, a
// ';' that starts a comment. A list ("a, b") is joined with ',', the text
// it was written as without the blanks.
QString textFromIniValue(const QString &rawValue);
