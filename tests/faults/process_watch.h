// Watching the program from outside while a fault lasts: the CPU time its
// process used (all its threads) and the passes of its loop, both read from
// /proc, so that they hold whatever else the machine is doing.
#pragma once

#include <sys/types.h>

// One reading of a process. `ok` is false once it can no longer be read
// (reaped, or never there).
struct ProcessSample {
  bool ok = false;
  double atMs = 0.0;   // NowMs() of the reading
  double cpuMs = 0.0;  // user + system time of every thread so far
  long sleeps = 0;     // voluntary context switches of its main thread
  bool ended = false;  // a zombie: it has exited and is not reaped yet
};
ProcessSample SampleProcess(pid_t pid);

// The share of one core used between two readings (1.0 = a whole core).
double CoreShare(const ProcessSample& from, const ProcessSample& to);
// Voluntary switches of the main thread per second between two readings.
// The frame loop sleeps once a pass to its next deadline and blocks nowhere
// else while nothing arrives, so this bounds its passes a second from above
// by little and from below not at all: a loop that slows shows it.
double SleepsPerSecond(const ProcessSample& from, const ProcessSample& to);

// Waits up to timeoutMs for the process to end, without reaping it, so that
// its last reading still holds the CPU time it used to the end. The last
// reading (ended set when it did end).
ProcessSample WaitEndedUnreaped(pid_t pid, int timeoutMs);
