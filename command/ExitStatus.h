#pragma once

// What the console command's exit code tells a pipeline.
enum class ExitStatus : int {
    Completed = 0,     // the run (and the upload, when asked for) did all its work
    StepsFailed = 1,   // the run or the upload ended with failed steps
    StoppedEarly = 2,  // a check stopped it before the work: tools, paths, guard, version, templates, plug-ins
    PackagedNotUploaded = 3,  // package --upload: the run completed, the upload asked for did not
    UsageError = 64,   // the command line was not understood
    Interrupted = 130, // Ctrl+C or a termination request
};
