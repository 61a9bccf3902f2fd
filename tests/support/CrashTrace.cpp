// Linked into every test executable: a test that dies of a signal prints
// the stack of the thread that died before it goes, so a crash seen once on
// a build machine can be read from its log.

#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {

void PrintStackAndDie(int signal) {
  const char* name = strsignal(signal);
  const char intro[] = "\n*** test died of signal: ";
  (void)!write(STDERR_FILENO, intro, sizeof intro - 1);
  (void)!write(STDERR_FILENO, name, std::strlen(name));
  (void)!write(STDERR_FILENO, "\n", 1);
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  // The default action then ends the process as the signal would have.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

const bool installed = [] {
  // backtrace() loads libgcc on first use, which is not safe inside a
  // signal handler: load it now.
  void* warm[1];
  backtrace(warm, 1);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(s, PrintStackAndDie);
  return true;
}();

}  // namespace
