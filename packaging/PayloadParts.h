#pragma once

#include "packaging/StagingLayout.h"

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
    QStringList files;  // relative to the payload folder, largest first
    qint64 bytes = 0;
};

// At most partCount parts of about equal weight: the largest file first,
// each into the part that weighs least so far (the first of equals). Files
// of equal size are taken in path order, so that a payload always splits
// the same way. No part is empty: fewer files than parts give fewer parts.
QVector<PayloadPart> balancedParts(QVector<WeighedFile> files, int partCount);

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
};

PayloadContents payloadContents(const QString &payload);

// A payload folder's files moved into one folder per part, each at its
// path below the payload folder, so that each part is archived on its own
// and the archives unpack into the very tree the payload was; and moved
// back when the archives cannot be made. Moving is renaming within the
// staging folder: it costs next to nothing, and the files come back
// exactly as they were.
class PayloadSplit
{
public:
    PayloadSplit() = default;
    // The payload folder, the part folders and the archives are the
    // layout's: part n (from 1) goes to payloadPart(n) and payloadArchive(n).
    PayloadSplit(const StagingLayout &layout, const PayloadContents &contents, const QVector<PayloadPart> &parts);

    bool isEmpty() const { return m_parts.isEmpty(); }
    int partCount() const { return m_parts.size(); }
    const PayloadPart &part(int index) const { return m_parts.at(index); }
    QString partFolder(int index) const { return m_layout.payloadPart(index + 1); }
    QString archive(int index) const { return m_layout.payloadArchive(index + 1); }

    // What the part's archive is made of: the names of the entries at the
    // top of its folder.
    QStringList topEntries(int index) const;

    // Moves every file into its part's folder and removes the payload's
    // folders they leave empty; the payload folder then holds only what
    // stays. Empty text when done; otherwise why not, with everything moved
    // back. A stop ends the moving between two files and leaves things as
    // they are: the next run empties the staging folder.
    QString moveIntoParts(const std::function<bool()> &stopRequested);

    // Removes the part's archives and moves every file back to where it
    // was, with the payload's folders, empty ones included; the part
    // folders go once they are empty. Returns the files that could not be
    // moved back (they stay in their part's folder).
    QStringList moveBack();

    // Removes the part folders with what is in them, once the archives hold it.
    void removePartFolders() const;

private:
    StagingLayout m_layout{QString()};
    PayloadContents m_contents;
    QVector<PayloadPart> m_parts;
    // (part index, path) of each file moved so far, in the order moved
    QVector<QPair<int, QString>> m_moved;
};
