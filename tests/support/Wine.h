#pragma once

// Whether this Windows program runs under wine rather than on Windows: the
// few things wine does differently from Windows (a file that is no program
// hangs when started instead of failing) are skipped there, by name.
bool runsUnderWine();
