#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A file of the payload and what it weighs in a part.
struct WeighedFile
{
    QString path;  // relative to the payload folder
    qint64 bytes = 0;
};

// Files that are compressed together into one archive.
struct PayloadPart
{
    QStringList files;  // relative to the payload folder, in path order
    qint64 bytes = 0;
};

// partCount parts, each file in the part its relative path picks (by a
// hash of the path, the same on every desk and in every release), so that
// a changed, added or removed file changes its own part and no other: the
// others keep their keys and their archives are taken as they are. The
// price is balance: parts weigh what the draw gives them, not the same,
// and a few large files may land together. Parts that draw no file are
// left out, so there may be fewer than asked.
QVector<PayloadPart> stableParts(const QVector<WeighedFile> &files, int partCount);

// What of a payload folder goes into the archives: what the installer
// framework would compress itself. At the top of the folder it passes over
// hidden entries and takes files named as archives (.7z, .zip, .tar, ...)
// as they are; those stay where they are, so that it treats them as
// before. Below the top everything goes, hidden entries included; a link
// is a file here, never followed.
struct PayloadContents
{
    QVector<WeighedFile> files;  // files and links, with their sizes (a link weighs nothing)
    QStringList folders;         // every folder, each after the one it is in
    QStringList emptyFolders;    // the folders with nothing inside
    QStringList keptFiles;       // ready archives at the top, which stay where they are
};

PayloadContents payloadContents(const QString &payload);

// A payload folder's files moved into one folder per part, each at its
// path below the payload folder, so that each part is archived on its own
// and the archives unpack into the very tree the payload was; and moved
// back when the archives cannot be made. Moving is renaming within the
// staging folder: it costs next to nothing, and the files come back
// exactly as they were.
// Where one package's data is split: its data folder, the folder that
// holds its part folders (<parts>/<n>, from 1) and the archives' name
// (<data>/<archiveBase>-<n>.7z).
struct SplitPlaces
{
    QString data;
    QString parts;
    QString archiveBase;
};

class PayloadSplit
{
public:
    PayloadSplit() = default;
    PayloadSplit(const SplitPlaces &places, const PayloadContents &contents, const QVector<PayloadPart> &parts);

    bool isEmpty() const { return m_parts.isEmpty(); }
    int partCount() const { return m_parts.size(); }
    const PayloadPart &part(int index) const { return m_parts.at(index); }
    QString partFolder(int index) const;
    QString archive(int index) const;
    // The empty folders that travel in the part's archive: all of them in
    // the first part's.
    QStringList emptyFolders(int index) const;
    const SplitPlaces &places() const { return m_places; }

    // What the part's archive is made of: the names of the entries at the
    // top of its folder.
    QStringList topEntries(int index) const;

    // Moves every file into its part's folder and removes the payload's
    // folders they leave empty; the payload folder then holds only what
    // stays. Empty text when done; otherwise why not, with everything moved
    // back. A stop ends the moving between two files and leaves things as
    // they are: the next run empties the staging folder.
    QString moveIntoParts(const std::function<bool()> &stopRequested);

    // Archives put into the data folder in place of the parts' own, such as
    // a release share's: moving back removes them too.
    void addPlacedArchive(const QString &path) { m_placed.append(path); }
    void removePlacedArchives();

    // Removes the part's archives and moves every file back to where it
    // was, with the payload's folders, empty ones included; the part
    // folders go once they are empty. Returns the files that could not be
    // moved back (they stay in their part's folder).
    QStringList moveBack();

    // Removes the part folders with what is in them, once the archives hold it.
    void removePartFolders() const;

private:
    SplitPlaces m_places;
    PayloadContents m_contents;
    QStringList m_placed;
    QVector<PayloadPart> m_parts;
    // (part index, path) of each file moved so far, in the order moved
    QVector<QPair<int, QString>> m_moved;
};
