// A second thread of the system's, with a stack of its own of 1 MiB: the
// work the programs hand to a second thread needs little stack, and the
// 8 MiB a thread takes by default is address space that a run under a
// limit would miss. On POSIX the stack is the thread's own mapping, given
// back when it is joined: a stack the system made it would keep for the
// next thread, and a reading that goes on alone after its second thread
// would then have a megabyte less than one that never had one.
#pragma once

namespace kavinta {

class SystemThread {
 public:
  static constexpr unsigned long kStackBytes = 1ul << 20;

  SystemThread() = default;
  ~SystemThread() { Join(); }
  SystemThread(const SystemThread&) = delete;
  SystemThread& operator=(const SystemThread&) = delete;

  /// Starts run(arg) on a new thread; false, and nothing started, when the
  /// system refuses. The object must stay where it is until Join.
  bool Start(void (*run)(void*), void* arg);
  bool started() const { return started_; }
  /// Waits for the thread to end, if one was started.
  void Join();

 private:
  void (*run_)(void*) = nullptr;
  void* arg_ = nullptr;
  bool started_ = false;
  void* stack_ = nullptr;  // POSIX: the mapping of the stack and its guard page
  alignas(8) unsigned char handle_[16] = {};  // the system's handle of the thread
};

}  // namespace kavinta
