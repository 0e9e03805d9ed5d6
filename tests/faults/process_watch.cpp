/*
 * Reads a process's CPU time, state and main-thread sleeps from /proc and turns pairs of readings
 * into rates. The rates divide a counter's growth by the time between two readings, so both must
 * be ok and of the same process, the older one first. The wait for an end repeats the same reading
 * until it shows a zombie, whose counters stay readable until it is reaped.
 */
#include "tests/faults/process_watch.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  sample.atMs = NowMs();
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return sample;
  // The command name, in parentheses, may hold spaces: fields count from
  // the last ')'.
  const std::string::size_type close = text.rfind(')');
  if (close == std::string::npos) return sample;
  // Skips the parenthesis and the space after it: in "12 (a b) S 1" the rest starts at "S".
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  fields >> state;  // field 3
  std::string skip;
  for (int field = 4; field <= 13; ++field) fields >> skip;
  unsigned long long utime = 0, stime = 0;  // fields 14 and 15, in clock ticks
  if (!(fields >> utime >> stime)) return sample;
  const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  sample.cpuMs = static_cast<double>(utime + stime) * msPerTick;
  sample.ended = state == "Z";
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Matched at position 0, so that the "nonvoluntary_ctxt_switches:" line is not taken.
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      sample.sleeps = std::stol(line.substr(line.find(':') + 1));
    }
  }
  sample.ok = true;
  return sample;
}

// 40 ms of CPU over 4000 ms gives 0.01; several busy threads can pass 1.0.
double CoreShare(const ProcessSample& from, const ProcessSample& to) {
  const double ms = to.atMs - from.atMs;
  return ms > 0.0 ? (to.cpuMs - from.cpuMs) / ms : 0.0;
}

double SleepsPerSecond(const ProcessSample& from, const ProcessSample& to) {
  const double ms = to.atMs - from.atMs;
  return ms > 0.0 ? static_cast<double>(to.sleeps - from.sleeps) * 1000.0 / ms : 0.0;
}

ProcessSample WaitEndedUnreaped(pid_t pid, int timeoutMs) {
  ProcessSample last = SampleProcess(pid);
  for (const double until = NowMs() + timeoutMs; last.ok && !last.ended && NowMs() < until;) {
    SleepMs(5);
    ProcessSample next = SampleProcess(pid);
    // A failed reading is dropped, so the caller keeps the last good one, with ended still false.
    if (!next.ok) break;
    last = next;
  }
  return last;
}
