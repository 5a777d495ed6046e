#pragma once

#include <QStringList>

// The files of one upload, split by when they may reach the share. Installer
// readers fetch a repository's Updates.xml first and then whatever it names,
// so the files it names must already be in place when it changes.
struct UploadOrder
{
    QStringList payload;           // installers, component archives, everything else
    QStringList metadataArchives;  // "*_meta.7z" beside an Updates.xml
    QStringList updateLists;       // every Updates.xml

    // Every file, in the order in which they are uploaded.
    QStringList all() const { return payload + metadataArchives + updateLists; }
};

// Sorts relative file paths ("repository/Updates.xml") into the three groups,
// keeping the given order within each group. Names are compared without regard
// to letter case, as the share compares them.
UploadOrder orderForUpload(const QStringList &relativeFiles);
