#pragma once

#include <Qt>

// How two paths of this platform's file system compare: Windows ignores
// letter case, the others do not.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity filePathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity filePathCase = Qt::CaseSensitive;
#endif
