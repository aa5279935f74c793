// Cooperative threads as context switches on one OS thread. Every made thread has a stack
// of its own (mapped, with an inaccessible guard page below it) and a saved context; a
// hand-over saves the running thread's registers and resumes the target's (Boost.Context's
// fiber switch), so it never waits on the scheduler, makes no system call and locks
// nothing. (ucontext's swapcontext would save and restore the signal mask too: a system
// call on every hand-over, two in each chunk of a transfer.) The threads made on an OS thread belong to
// it: each OS thread has its own scheduler, and the one that made a thread runs it.
//
// Disposing of a thread that is parked in a yield resumes it with its `disposing` flag
// set: its yield then throws a private Unwind object, which climbs the thread's stack to
// the trampoline (destroying what lives on it), and the thread ends by switching back to
// the disposer, which then unmaps the stack. The entry never sees the object unless it
// catches everything, which the system's code never does: its only part in the unwinding
// is that its yield calls return by unwinding.
//
// The sanitizers are told about every switch: AddressSanitizer which stack runs
// (__sanitizer_start/finish_switch_fiber) and that a parked stack holds live pointers
// (a LeakSanitizer root region), ThreadSanitizer which fiber runs.
#include "platform/threads.h"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/fiber.hpp>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLUSHUTIL_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define FLUSHUTIL_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(FLUSHUTIL_ASAN)
#define FLUSHUTIL_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(FLUSHUTIL_TSAN)
#define FLUSHUTIL_TSAN 1
#endif

#if FLUSHUTIL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#if FLUSHUTIL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// The default stack. Pages are committed only when touched, so a generous size costs
// nothing; AddressSanitizer's red zones make frames several times larger.
#if FLUSHUTIL_ASAN || FLUSHUTIL_TSAN
constexpr std::size_t kDefaultStack = 4u << 20;
#else
constexpr std::size_t kDefaultStack = 1u << 20;
#endif

namespace ctx = boost::context;

struct Unwind {};

// A mapped stack with a guard page at its low end (stacks grow down).
class Stack {
 public:
  static std::unique_ptr<Stack> Map(std::size_t usable) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    usable = (usable + page - 1) / page * page;
    void* base = ::mmap(nullptr, usable + page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (::mprotect(base, page, PROT_NONE) != 0) {
      ::munmap(base, usable + page);
      return nullptr;
    }
    return std::unique_ptr<Stack>(new Stack(static_cast<char*>(base), page, usable));
  }

  ~Stack() {
#if FLUSHUTIL_ASAN
    // Frames that ran here left poisoned red zones; a later mapping at this address
    // must start clean.
    __lsan_unregister_root_region(bottom(), size_);
    __asan_unpoison_memory_region(bottom(), size_);
#endif
    ::munmap(base_, guard_ + size_);
  }

  void* bottom() const { return base_ + guard_; }
  std::size_t size() const { return size_; }

 private:
  Stack(char* base, std::size_t guard, std::size_t size) : base_(base), guard_(guard), size_(size) {
#if FLUSHUTIL_ASAN
    // While the thread is parked, its locals are reachable only from this stack.
    __lsan_register_root_region(bottom(), size_);
#endif
  }
  char* base_;
  std::size_t guard_;
  std::size_t size_;
};

// Hands a mapped Stack to a fiber. The Fiber owns the mapping and unmaps it when it is
// disposed of, after the fiber has ended, so the fiber's own release does nothing.
struct OnStack {
  Stack* stack;
  ctx::stack_context allocate() {
    ctx::stack_context made;
    made.size = stack->size();
    made.sp = static_cast<char*>(stack->bottom()) + stack->size();
    return made;
  }
  void deallocate(ctx::stack_context&) noexcept {}
};

struct Fiber {
  ThreadID id = kNoThreadID;
  ThreadEntryTPP entry = nullptr;
  void* param = nullptr;
  void** result = nullptr;
  // The thread that gets the turn when this one yields to any thread or ends.
  ThreadID returnTo = kApplicationThreadID;
  bool started = false;
  bool ended = false;
  bool disposing = false;
  std::unique_ptr<Stack> stack;  // null for the application thread, which has the OS's
  // The thread's parked registers: set while another thread runs, empty while this one
  // runs and once it has ended.
  ctx::fiber context;
#if FLUSHUTIL_ASAN
  void* fakeStack = nullptr;
  const void* stackBottom = nullptr;  // the application's is learnt at its first switch
  std::size_t stackSize = 0;
#endif
#if FLUSHUTIL_TSAN
  void* tsanFiber = nullptr;
#endif
};

std::atomic<ThreadID> nextId{kApplicationThreadID + 1};

class Scheduler {
 public:
  static Scheduler& Local() {
    // One per OS thread: the program has one, and a test that makes a second OS thread
    // gets fibers of its own there, unwound when it ends.
    thread_local Scheduler scheduler;
    return scheduler;
  }

  Scheduler() {
    app_.id = kApplicationThreadID;
    app_.started = true;
#if FLUSHUTIL_TSAN
    app_.tsanFiber = __tsan_get_current_fiber();
#endif
    current_ = &app_;
  }

  // Threads still alive when the OS thread ends (or the program exits) are unwound here.
  ~Scheduler() {
    if (current_ != &app_) return;  // ending from inside a made thread: nothing is safe
    while (!fibers_.empty()) Dispose(fibers_.begin()->first);
  }

  ThreadID Current() const { return current_->id; }

  OSErr Create(ThreadEntryTPP entry, void* param, Size stackSize, void** result, ThreadID* made) {
    *made = kNoThreadID;
    if (failures_ > 0) {
      --failures_;
      return memFullErr;
    }
    auto fiber = std::make_unique<Fiber>();
    const std::size_t wanted = stackSize > 0 ? std::size_t(stackSize) : 0;
    fiber->stack = Stack::Map(wanted > kDefaultStack ? wanted : kDefaultStack);
    if (!fiber->stack) return memFullErr;
    fiber->context = ctx::fiber(std::allocator_arg, OnStack{fiber->stack.get()}, &Scheduler::Trampoline);
#if FLUSHUTIL_ASAN
    fiber->stackBottom = fiber->stack->bottom();
    fiber->stackSize = fiber->stack->size();
#endif
#if FLUSHUTIL_TSAN
    fiber->tsanFiber = __tsan_create_fiber(0);
#endif
    fiber->id = nextId.fetch_add(1);
    fiber->entry = entry;
    fiber->param = param;
    fiber->result = result;
    *made = fiber->id;
    fibers_.emplace(fiber->id, std::move(fiber));
    return noErr;
  }

  OSErr YieldTo(ThreadID target) {
    Fiber* me = current_;
    if (target == kCurrentThreadID || target == me->id) return noErr;
    Fiber* to = Find(target);
    if (!to || to->ended) return threadNotFoundErr;
    if (to != &app_) to->returnTo = me->id;
    SwitchTo(to);
    return noErr;
  }

  OSErr YieldToAny() {
    Fiber* me = current_;
    if (me == &app_) return noErr;  // nobody to return to
    SwitchTo(ReturnTarget(*me));
    return noErr;
  }

  OSErr Dispose(ThreadID id) {
    Fiber* me = current_;
    if (id == kCurrentThreadID) id = me->id;
    if (id == me->id || id == kApplicationThreadID) return threadProtocolErr;
    auto it = fibers_.find(id);
    if (it == fibers_.end()) return threadNotFoundErr;
    Fiber* f = it->second.get();
    if (!f->ended) {
      // A thread not yet started runs only its trampoline, which sees the flag and ends.
      f->disposing = true;
      f->returnTo = me->id;
      SwitchTo(f);  // comes back once the thread has unwound and ended
    }
#if FLUSHUTIL_TSAN
    __tsan_destroy_fiber(f->tsanFiber);
#endif
    fibers_.erase(it);
    return noErr;
  }

  long Live() const { return long(fibers_.size()); }
  void FailNext(int count) { failures_ = count > 0 ? count : 0; }

 private:
  Fiber* Find(ThreadID id) {
    if (id == kApplicationThreadID) return &app_;
    auto it = fibers_.find(id);
    return it == fibers_.end() ? nullptr : it->second.get();
  }

  // The thread that last yielded to `f`, or the application thread when that one has
  // ended or is gone.
  Fiber* ReturnTarget(const Fiber& f) {
    Fiber* back = Find(f.returnTo);
    return back && !back->ended ? back : &app_;
  }

  // Parks the running thread and resumes `to`. Returns when some thread switches back;
  // a thread resumed to be disposed of leaves by throwing Unwind.
  void SwitchTo(Fiber* to) {
    Fiber* from = current_;
    Leave(from, to);
    Park(std::move(to->context).resume());
    Arrive(from);
    if (from->disposing) throw Unwind{};
  }

  // A switch hands the thread that arrives the registers of the one that left (nothing
  // when that one has ended): they are kept with it until something resumes it.
  void Park(ctx::fiber&& left) { previous_->context = std::move(left); }

  // The sanitizers' half of a switch, before it. A thread that has ended leaves for good:
  // ASan may drop its fake stack.
  void Leave(Fiber* from, Fiber* to) {
    previous_ = from;
    current_ = to;
#if FLUSHUTIL_ASAN
    __sanitizer_start_switch_fiber(from->ended ? nullptr : &from->fakeStack, to->stackBottom,
                                   to->stackSize);
#else
    (void)from;
#endif
#if FLUSHUTIL_TSAN
    __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
  }

  // The half after it, on the stack that now runs.
  void Arrive([[maybe_unused]] Fiber* self) {
#if FLUSHUTIL_ASAN
    const void* bottom = nullptr;
    std::size_t size = 0;
    __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, &bottom, &size);
    if (previous_ == &app_) {
      app_.stackBottom = bottom;
      app_.stackSize = size;
    }
#endif
  }

  // The first code on a made thread's stack: runs the entry unless the thread is being
  // disposed of before its first turn, then ends the thread by resuming the thread it
  // returns to.
  static ctx::fiber Trampoline(ctx::fiber&& caller) {
    Scheduler& s = Local();
    s.Park(std::move(caller));
    s.Arrive(nullptr);
    Fiber* me = s.current_;
    me->started = true;
    if (!me->disposing) {
      try {
        void* result = me->entry(me->param);
        if (me->result) *me->result = result;
      } catch (const Unwind&) {
        // Disposed of while parked in a yield: the stack has unwound.
      }
    }
    me->ended = true;
    Fiber* next = s.ReturnTarget(*me);
    s.Leave(me, next);
    return std::move(next->context);
  }

  Fiber app_;
  Fiber* current_ = nullptr;
  Fiber* previous_ = nullptr;
  std::map<ThreadID, std::unique_ptr<Fiber>> fibers_;
  int failures_ = 0;
};

}  // namespace

OSErr NewThread(ThreadStyle threadStyle, ThreadEntryTPP threadEntry, void* threadParam,
                Size stackSize, ThreadOptions /*options*/, void** threadResult,
                ThreadID* threadMade) {
  if (!threadMade) return paramErr;
  *threadMade = kNoThreadID;
  if (!threadEntry || threadStyle != kCooperativeThread) return paramErr;
  return Scheduler::Local().Create(threadEntry, threadParam, stackSize, threadResult, threadMade);
}

OSErr YieldToThread(ThreadID suspendedThreadID) {
  return Scheduler::Local().YieldTo(suspendedThreadID);
}

OSErr YieldToAnyThread() { return Scheduler::Local().YieldToAny(); }

OSErr DisposeThread(ThreadID threadToDump, void* /*threadResult*/, Boolean /*recycleThread*/) {
  return Scheduler::Local().Dispose(threadToDump);
}

OSErr GetCurrentThread(ThreadID* currentThreadID) {
  if (currentThreadID) *currentThreadID = Scheduler::Local().Current();
  return noErr;
}

namespace plat::threads {

long LiveThreads() { return Scheduler::Local().Live(); }

void FailNextCreations(int count) { Scheduler::Local().FailNext(count); }

}  // namespace plat::threads
