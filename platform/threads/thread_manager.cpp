// Cooperative threads over std::thread. Every thread, the application thread included,
// waits on one condition variable until the scheduler's `running_` names it, so exactly
// one of them runs at any moment and a hand-over is a plain write under the mutex. Waiting
// threads sleep in the condition variable; nothing spins.
//
// Disposing of a thread that is parked in a yield wakes it with its `disposing` flag set:
// its yield then throws a private Unwind object, which climbs the thread's stack to the
// trampoline, so the std::thread ends normally and is joined. The entry never sees the
// object unless it catches everything, which the system's code never does.
#include "platform/threads.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Unwind {};

struct Worker {
  ThreadID id = kNoThreadID;
  ThreadEntryTPP entry = nullptr;
  void* param = nullptr;
  void** result = nullptr;
  // The thread that gets the turn when this one yields to any thread or ends.
  ThreadID returnTo = kApplicationThreadID;
  bool ended = false;
  bool disposing = false;
  std::thread thread;
};

thread_local ThreadID currentThread = kApplicationThreadID;

class Scheduler {
 public:
  static Scheduler& Get() {
    static Scheduler scheduler;
    return scheduler;
  }

  // Threads still alive when the program ends are ended here, so that no std::thread is
  // left joinable.
  ~Scheduler() {
    for (;;) {
      ThreadID id;
      {
        std::lock_guard lock(mutex_);
        if (workers_.empty()) break;
        id = workers_.begin()->first;
      }
      Dispose(id);
    }
  }

  OSErr Create(ThreadEntryTPP entry, void* param, void** result, ThreadID* made) {
    std::unique_lock lock(mutex_);
    if (failures_ > 0) {
      --failures_;
      *made = kNoThreadID;
      return memFullErr;
    }
    auto worker = std::make_unique<Worker>();
    worker->id = nextId_++;
    worker->entry = entry;
    worker->param = param;
    worker->result = result;
    Worker* w = worker.get();
    workers_.emplace(w->id, std::move(worker));
    try {
      w->thread = std::thread([this, w] { Run(w); });
    } catch (const std::system_error&) {
      workers_.erase(w->id);
      *made = kNoThreadID;
      return memFullErr;
    }
    *made = w->id;
    return noErr;
  }

  OSErr YieldTo(ThreadID target) {
    const ThreadID me = currentThread;
    if (target == kCurrentThreadID) target = me;
    std::unique_lock lock(mutex_);
    if (target == me) return noErr;
    if (target != kApplicationThreadID) {
      Worker* w = Find(target);
      if (!w || w->ended) return threadNotFoundErr;
      w->returnTo = me;
    }
    HandOver(lock, target, me);
    return noErr;
  }

  OSErr YieldToAny() {
    const ThreadID me = currentThread;
    std::unique_lock lock(mutex_);
    Worker* self = Find(me);
    if (!self) return noErr;  // the application thread, with nobody to return to
    ThreadID target = self->returnTo;
    if (target != kApplicationThreadID) {
      Worker* back = Find(target);
      if (!back || back->ended) target = kApplicationThreadID;
    }
    HandOver(lock, target, me);
    return noErr;
  }

  OSErr Dispose(ThreadID id) {
    const ThreadID me = currentThread;
    if (id == kCurrentThreadID) id = me;
    if (id == me || id == kApplicationThreadID) return threadProtocolErr;
    std::unique_lock lock(mutex_);
    Worker* w = Find(id);
    if (!w) return threadNotFoundErr;
    if (!w->ended) {
      w->disposing = true;
      w->returnTo = me;
      HandOver(lock, id, me);  // returns once the thread has unwound and ended
    }
    std::thread thread = std::move(w->thread);
    workers_.erase(id);
    lock.unlock();
    thread.join();
    return noErr;
  }

  long Live() {
    std::lock_guard lock(mutex_);
    return long(workers_.size());
  }

  void FailNext(int count) {
    std::lock_guard lock(mutex_);
    failures_ = count > 0 ? count : 0;
  }

 private:
  Scheduler() = default;

  Worker* Find(ThreadID id) {
    auto it = workers_.find(id);
    return it == workers_.end() ? nullptr : it->second.get();
  }

  // Gives the turn to `target` and sleeps until the turn comes back to `me`. A made
  // thread woken to be disposed of leaves by throwing Unwind.
  void HandOver(std::unique_lock<std::mutex>& lock, ThreadID target, ThreadID me) {
    running_ = target;
    turn_.notify_all();
    turn_.wait(lock, [&] { return running_ == me; });
    Worker* self = Find(me);
    if (self && self->disposing) throw Unwind{};
  }

  // The body of every made thread: wait for the first turn, run the entry, end.
  void Run(Worker* w) {
    currentThread = w->id;
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return running_ == w->id; });
    if (!w->disposing) {
      lock.unlock();
      try {
        void* result = w->entry(w->param);
        if (w->result) *w->result = result;
      } catch (const Unwind&) {
        // Disposed of while parked in a yield: the stack has unwound.
      }
      lock.lock();
    }
    w->ended = true;
    ThreadID next = w->returnTo;
    if (next != kApplicationThreadID) {
      Worker* back = Find(next);
      if (!back || back->ended) next = kApplicationThreadID;
    }
    running_ = next;
    turn_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable turn_;
  ThreadID running_ = kApplicationThreadID;
  ThreadID nextId_ = kApplicationThreadID + 1;
  std::map<ThreadID, std::unique_ptr<Worker>> workers_;
  int failures_ = 0;
};

}  // namespace

OSErr NewThread(ThreadStyle threadStyle, ThreadEntryTPP threadEntry, void* threadParam,
                Size /*stackSize*/, ThreadOptions /*options*/, void** threadResult,
                ThreadID* threadMade) {
  if (!threadMade) return paramErr;
  *threadMade = kNoThreadID;
  if (!threadEntry || threadStyle != kCooperativeThread) return paramErr;
  return Scheduler::Get().Create(threadEntry, threadParam, threadResult, threadMade);
}

OSErr YieldToThread(ThreadID suspendedThreadID) {
  return Scheduler::Get().YieldTo(suspendedThreadID);
}

OSErr YieldToAnyThread() { return Scheduler::Get().YieldToAny(); }

OSErr DisposeThread(ThreadID threadToDump, void* /*threadResult*/, Boolean /*recycleThread*/) {
  return Scheduler::Get().Dispose(threadToDump);
}

OSErr GetCurrentThread(ThreadID* currentThreadID) {
  if (currentThreadID) *currentThreadID = currentThread;
  return noErr;
}

namespace plat::threads {

long LiveThreads() { return Scheduler::Get().Live(); }

void FailNextCreations(int count) { Scheduler::Get().FailNext(count); }

}  // namespace plat::threads
