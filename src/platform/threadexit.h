// threadexit.h - work run when a thread ends, and per-thread objects that
// own memory.
//
// The Windows toolchain keeps thread_local variables in blocks that its
// thread library frees at thread exit, in an order of its own: a
// thread_local destructor can run after its object's block was freed, read
// freed memory and free what it finds there. Per-thread state whose
// destructor frees anything therefore lives on the heap, reached through a
// plain thread_local pointer, and is deleted by ThreadAtExit's list, which
// is kept outside thread-local storage.
#pragma once
#include <new>

// Runs fn(arg) on the calling thread when it ends (the latest added first).
// Returns 1, or 0 when the work could not be listed (it will not run).
int ThreadAtExit(void (*fn)(void *arg), void *arg);

// The platform's slot for the list's head (1 when it can be used), and the
// run of a list that the platform calls when the thread ends.
int   ThreadExitSlotReady(void);
void *ThreadExitSlotGet(void);
int   ThreadExitSlotSet(void *head);
void  ThreadExitRunList(void *head);

// The calling thread's T, made (value-initialised) on first use and
// deleted when the thread ends. There is one object a type and thread:
// each use names a type of its own. Should the heap refuse the object, the
// thread gets one in its own storage that is never destroyed (whatever it
// later owns is then kept until the process ends).
template <class T> T &PerThread()
{
    static thread_local T *object;
    if (!object) {
        T *made = new (std::nothrow) T();
        if (made && ThreadAtExit([](void *p) { delete (T *)p; }, made)) {
            object = made;
        } else {
            delete made;
            alignas(T) static thread_local unsigned char spare[sizeof(T)];
            object = new (spare) T();
        }
    }
    return *object;
}
