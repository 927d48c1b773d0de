// Test programs start a QApplication on the offscreen platform, so widget tests run without a
// display and Qt's event loop serves queued signals.
#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#define PAGEVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PAGEVANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef PAGEVANE_THREAD_SANITIZER
#include <cstdarg>

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// Under ThreadSanitizer: QProcess starts its child with clone(CLONE_VM | CLONE_VFORK), and the
// sanitizer's clone wrapper then runs its after-fork bookkeeping inside that child, which shares
// the parent's memory and thread-local state. Back in the parent the calling thread has lost its
// lock tracking (or, with other threads running, the next new thread ends the process with
// "starting new threads after multi-threaded fork"), and every later hand-over on a mutex made
// by that thread is reported as a data race. A child that shares the memory only runs until its
// exec, as with posix_spawn, whose own clone the sanitizer never sees; such a clone therefore goes
// straight to the C library. Every other clone keeps the sanitizer's wrapper.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto sanitizerClone = reinterpret_cast<CloneFunction>(::dlsym(RTLD_NEXT, "clone"));
    static const auto libraryClone = reinterpret_cast<CloneFunction>(
        ::dlsym(::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    auto* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    const bool sharesMemory = (flags & CLONE_VM) != 0 && (flags & CLONE_THREAD) == 0;
    const CloneFunction target = sharesMemory ? libraryClone : sanitizerClone;
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the browser engine asks of a program that shows its pages in widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
