/*
 * Turns raw settings.ini values into folders or other text, and folders back into raw values. A
 * folder is either kept as written or has its escapes undone, depending on whether its whole body
 * fits QSettings' form. The writer tests its candidates with the reader itself, so a change to the
 * reading also changes what gets written. Other values lose their comment, are split into items,
 * lose their '@' marks and are joined again. No state is kept between calls.
 */
#include "settings/IniValues.h"

#include <QStringList>

namespace {

const QChar backslash(QLatin1Char('\\'));
const QChar quote(QLatin1Char('"'));

int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The hex digits of a "\x" escape from position `at`, as many as there are
// (QSettings reads them all); the number of digits read goes to *length.
uint hexEscapeValue(const QString &text, int at, int *length)
{
    // Unsigned, so a long run of digits drops its highest bits instead of overflowing.
    uint value = 0;
    int i = at;
    while (i < text.size() && hexDigitValue(text.at(i)) >= 0) {
        value = (value << 4) + static_cast<uint>(hexDigitValue(text.at(i)));
        ++i;
    }
    *length = i - at;
    return value;
}

bool isQuoted(const QString &value)
{
    // A lone quote would match both ends, hence the minimum of two. The last quote closes the
    // value even after a backslash: "C:\dir\" has the body C:\dir\.
    return value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote);
}

// Whether every backslash starts an escape QSettings writes into a text
// without control characters: "\\", "\"", and "\x" with the code of a
// character past ASCII, or of a hex digit that follows such an escape
// (it would otherwise read as one more digit of it).
bool isInQSettingsForm(const QString &text)
{
    bool afterHexEscape = false;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != backslash) {
            afterHexEscape = false;
            continue;
        }
        if (i + 1 == text.size())
            return false;
        const QChar escaped = text.at(i + 1);
        if (escaped == backslash || escaped == quote) {
            afterHexEscape = false;
            ++i;
            continue;
        }
        if (escaped != QLatin1Char('x'))
            return false;
        int digits = 0;
        const uint code = hexEscapeValue(text, i + 2, &digits);
        // In \x5305\x61 the second code is the hex digit 'a' and is accepted only because an
        // escape stands right before it. In C:\x61 it follows plain text, so the check fails and
        // the folder keeps its backslash.
        const bool pastAscii = code >= 0x7F && code <= 0xFFFF;
        const bool hexDigitAfterEscape = afterHexEscape && code < 0x80 && hexDigitValue(QChar(code)) >= 0;
        if (digits == 0 || !(pastAscii || hexDigitAfterEscape))
            return false;
        afterHexEscape = true;
        // Skips the 'x' and its digits; the loop's own step then moves past the last of them.
        i += 1 + digits;
    }
    return true;
}

QString withoutQSettingsEscapes(const QString &text)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != backslash || i + 1 == text.size()) {
            result += text.at(i);
            continue;
        }
        const QChar escaped = text.at(++i);
        if (escaped != QLatin1Char('x')) {
            result += escaped;
            continue;
        }
        int digits = 0;
        result += QChar(static_cast<ushort>(hexEscapeValue(text, i + 1, &digits)));
        i += digits;
    }
    return result;
}

// Characters past ASCII stay as they are. Doubling each backslash also keeps a folder such as
// C:\x5305 from being read back as a hex escape.
QString inQSettingsForm(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c == backslash || c == quote)
            result += backslash;
        result += c;
    }
    return result;
}

// The third character tells a typed \\server from the escaped \\\\server. Without this test the
// typed form would pass as escaped text and lose one of its leading backslashes.
bool startsAsNetworkPath(const QString &text)
{
    return text.size() > 2 && text.at(0) == backslash && text.at(1) == backslash && text.at(2) != backslash;
}

// The value up to a ';' outside quotes, which QSettings took for the start
// of a comment.
QString beforeComment(const QString &rawValue)
{
    bool inQuotes = false;
    for (int i = 0; i < rawValue.size(); ++i) {
        const QChar c = rawValue.at(i);
        // The character after a backslash is passed over, so \" does not switch the quote state
        // and \; does not end the value.
        if (c == backslash)
            ++i;
        else if (c == quote)
            inQuotes = !inQuotes;
        else if (c == QLatin1Char(';') && !inQuotes)
            return rawValue.left(i);
    }
    return rawValue;
}

void chopTrailingBlanks(QString &text)
{
    while (!text.isEmpty() && (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\t'))))
        text.chop(1);
}

// QSettings' reading of a value into one text or a list: C escapes, octal
// and hex codes, quoted parts, and ',' between the items of a list.
QStringList qsettingsItems(const QString &value)
{
    QStringList items;
    QString current;
    bool inQuotes = false;
    bool currentIsQuoted = false;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < value.size() && (value.at(i) == QLatin1Char(' ') || value.at(i) == QLatin1Char('\t')))
            ++i;
    };
    skipBlanks();
    while (i < value.size()) {
        const QChar c = value.at(i);
        if (c == backslash) {
            if (++i >= value.size())
                break;
            const char escaped = value.at(i++).toLatin1();
            switch (escaped) {
            case 'a': current += QLatin1Char('\a'); break;
            case 'b': current += QLatin1Char('\b'); break;
            case 'f': current += QLatin1Char('\f'); break;
            case 'n': current += QLatin1Char('\n'); break;
            case 'r': current += QLatin1Char('\r'); break;
            case 't': current += QLatin1Char('\t'); break;
            case 'v': current += QLatin1Char('\v'); break;
            case '"': case '?': case '\'': case '\\': current += QLatin1Char(escaped); break;
            case 'x': {
                int digits = 0;
                // Here i is already past the 'x'. Without digits nothing is added.
                const uint code = hexEscapeValue(value, i, &digits);
                if (digits > 0)
                    current += QChar(static_cast<ushort>(code));
                i += digits;
                break;
            }
            default:
                if (escaped >= '0' && escaped <= '7') {
                    // Takes as many octal digits as follow: \101 goes 1, 8, 65 and gives 'A'.
                    uint code = static_cast<uint>(escaped - '0');
                    while (i < value.size() && value.at(i) >= QLatin1Char('0') && value.at(i) <= QLatin1Char('7'))
                        code = (code << 3) + (value.at(i++).unicode() - '0');
                    current += QChar(static_cast<ushort>(code));
                }
                // Any other escaped character is dropped, as QSettings did.
                break;
            }
            continue;
        }
        if (c == quote) {
            ++i;
            currentIsQuoted = true;
            inQuotes = !inQuotes;
            // Blanks between a closing quote and the next comma are not part of the item, while
            // those inside the quotes were added to it and stay.
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == QLatin1Char(',') && !inQuotes) {
            if (!currentIsQuoted)
                chopTrailingBlanks(current);
            items.append(current);
            current.clear();
            currentIsQuoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        current += c;
        ++i;
    }
    if (!currentIsQuoted)
        chopTrailingBlanks(current);
    // The last item has no comma after it to store it. An empty value therefore gives one empty
    // item, and "a," gives two.
    items.append(current);
    return items;
}

// QSettings marks a text that begins with '@' by doubling it, and wrote
// byte arrays and nothing as "@ByteArray(...)" and "@Invalid()".
QString withoutVariantMark(const QString &item)
{
    if (item.startsWith(QLatin1String("@@")))
        return item.mid(1);
    // The opening mark is 11 characters long and the closing bracket one more: "@ByteArray(abc)"
    // has 15, so 3 are kept from position 11.
    if (item.startsWith(QLatin1String("@ByteArray(")) && item.endsWith(QLatin1Char(')')))
        return item.mid(11, item.size() - 12);
    if (item == QLatin1String("@Invalid()"))
        return QString();
    return item;
}

} // namespace

QString folderFromIniValue(const QString &rawValue)
{
    const QString value = withoutIniBlanks(rawValue);
    const bool quoted = isQuoted(value);
    const QString body = quoted ? value.mid(1, value.size() - 2) : value;
    if (!quoted && startsAsNetworkPath(body))
        return body;
    // All or nothing: in C:\\a\b the \b fits no escape, so the double backslash stays too.
    return isInQSettingsForm(body) ? withoutQSettingsEscapes(body) : body;
}

QString iniValueFromFolder(const QString &folder)
{
    // Ordered from plainest to most escaped. A folder with a blank at its end fails the first,
    // because the reader strips it, and passes once quoted. The third reads back for any text,
    // since every backslash and quote in it is escaped.
    const QString candidates[] = {folder, quote + folder + quote, quote + inQSettingsForm(folder) + quote};
    for (const QString &candidate : candidates) {
        if (folderFromIniValue(candidate) == folder)
            return candidate;
    }
    return candidates[2];
}

bool isIniBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString withoutIniBlanks(const QString &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isIniBlank(text.at(begin)))
        ++begin;
    while (end > begin && isIniBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString textFromIniValue(const QString &rawValue)
{
    // The comment goes first, while the quotes that protect a ';' are still there. So "a;b", c ;
    // note is cut after c, split into a;b and c, and returned as a;b,c.
    QStringList items = qsettingsItems(beforeComment(rawValue));
    for (QString &item : items)
        item = withoutVariantMark(item);
    return items.join(QLatin1Char(','));
}
