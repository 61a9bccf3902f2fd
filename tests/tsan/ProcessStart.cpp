// Linked into the test programs of the ThreadSanitizer build only.
//
// QProcess starts a program through clone() (Qt's forkfd). The clone()
// interceptor of clang 14's ThreadSanitizer aborts in the child ("CHECK
// failed: tsan_rtl.cpp:234 ((!thr->slot)) != (0)"), so no test that starts
// a program (playerctl, the generator, ffprobe) could run under it. This
// clone() takes the place of the sanitizer's (a weak definition) and calls
// the C library's directly. The child runs no code of ours: it only execs
// the program.
#include <dlfcn.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto real = reinterpret_cast<CloneFn>(dlsym(RTLD_NEXT, "clone"));
  va_list rest;
  va_start(rest, arg);
  void* parentTid = va_arg(rest, void*);
  void* tls = va_arg(rest, void*);
  void* childTid = va_arg(rest, void*);
  va_end(rest);
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
