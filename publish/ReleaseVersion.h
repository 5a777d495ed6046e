#pragma once

#include <QString>

// Compares two release versions part by part as numbers: "V1.5.10" is
// newer than "V1.5.9", and "V1.5.2.3.4" newer than "V1.5.2.3". Letters in
// front ("V") are passed over, and a part counts by the digits it starts
// with ("9-3-gabc" as 9), as git describe writes a version between two tags.
// Negative when a is older than b, zero when they are the same release,
// positive when a is newer.
int compareReleaseVersions(const QString &a, const QString &b);

// The version a repository states for the product's own component, which
// is the release's version; empty when the Updates.xml at that path cannot
// be read or names no such component.
QString productVersionInRepository(const QString &updatesXmlPath);
