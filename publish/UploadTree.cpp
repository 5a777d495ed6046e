/*
 * Gathers what walkTree reports into one UploadTree, in the order of the calls; the walk applies
 * the patterns.
 */
#include "publish/UploadTree.h"

#include "fsutil/TreeWalk.h"

namespace {

class TreeListing : public TreeVisitor
{
public:
    void file(const QString &relativePath, const QFileInfo &) override { tree.files.append(relativePath); }

    void unreadableFolder(const QString &relativePath, const QString &) override
    {
        tree.unreadableFolders.append(relativePath);
    }

    bool enterFolder(const QString &relativePath) override
    {
        // Recorded on the way in, which puts a folder ahead of the folders below it.
        tree.folders.append(relativePath);
        return true;
    }

    UploadTree tree;
};

} // namespace

UploadTree listUploadTree(const QString &sourceDir, const QStringList &patterns)
{
    TreeListing listing;
    walkTree(sourceDir, patterns, listing);
    return listing.tree;
}
