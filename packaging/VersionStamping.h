#pragma once

#include "packaging/PackagingContext.h"

// Asks the source tree for its version, forms the version string and stamps
// it with today's date into the product package's package.xml.
StageEnd stampVersion(PackagingContext &context);

// Whether a Windows file name can hold the text: no \ / : * ? " < > |, no
// control character, no blank at either end, not empty.
bool isUsableInFileName(const QString &text);
