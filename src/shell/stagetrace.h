// stagetrace.h - time stamps of the start-up and shut-down stages, for
// finding where a slow start or a slow exit spends its time.
//
// Nothing is recorded unless the environment variable PV_STAGE_TRACE
// names a file when the first stamp is taken; the test costs one variable
// read per process. Then:
//   1. StageStamp(name) records QueryPerformanceCounter under a name (a
//      string that lives as long as the process: a literal);
//   2. StageTraceWrite() appends every stamp taken so far to the file as
//      "name ticks frequency" lines and forgets them, so that start-up and
//      shut-down can each write their own block.
// The counter is the system's monotonic clock, the same in every process,
// so a harness can set the stamps against its own.
#pragma once

void StageStamp(const char *name);
void StageTraceWrite(void);
