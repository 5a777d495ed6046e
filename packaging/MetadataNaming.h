#pragma once

#include <QString>

// What giving a repository's combined metadata archive a name of its own
// came to.
struct MetadataNaming
{
    enum class Result {
        Renamed,   // the archive and Updates.xml carry the new name
        Unnamed,   // Updates.xml names no combined metadata archive: nothing to do
        Failed,    // the repository is as repogen left it; reason says why
    };

    Result result = Result::Failed;
    QString previousName;  // as repogen named it
    QString name;          // the name it has now
    QString reason;        // for Failed, the operator's words
};

// repogen names the combined metadata archive after the minute
// ("2026-12-16-1200_meta.7z"), so two releases made in one minute share a
// name, and uploading the second would overwrite the archive that the
// share's live Updates.xml still names. Renames it to the minute and the
// first twelve digits of its SHA-1 ("2026-12-16-1200_3f2a9c01d4e5_meta.7z")
// and states the new name in Updates.xml, whose SHA-1 of it stays true. The
// archive's SHA-1 must be the one Updates.xml states, when it states one.
MetadataNaming nameMetadataAfterContent(const QString &repository);
