#pragma once

#include <QStringList>

#include <functional>

// The files of one upload, split by when they may reach the share. Installer
// readers fetch a repository's Updates.xml first and then whatever it names,
// so the files it names must already be in place when it changes.
struct UploadOrder
{
    QStringList payload;           // installers, component archives, everything else
    // Payload that goes over a file of other content under the same name: a
    // component whose version stays the same from release to release keeps
    // its archives' names. The share's Updates.xml may still describe what
    // is there, so these wait until every new name has arrived, and come
    // just before the metadata that describes them anew.
    QStringList replacements;
    QStringList metadataArchives;  // "*_meta.7z" beside an Updates.xml
    QStringList updateLists;       // every Updates.xml

    // Every file, in the order in which they are uploaded.
    QStringList all() const { return payload + replacements + metadataArchives + updateLists; }
};

// Sorts relative file paths ("repository/Updates.xml") into the groups,
// keeping the given order within each group; replaces, when given, says
// which payload files would go over different content on the share. Names
// are compared without regard to letter case, as the share compares them.
UploadOrder orderForUpload(const QStringList &relativeFiles,
                           const std::function<bool(const QString &)> &replaces = {});
