#pragma once
// Pause and cancel of a progress dialog's worker: the state, its lock and
// the manual-reset event that holds the worker while a question is open.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "NetworkClient/Handles.h"

namespace Kestrel::Harbor {

enum WorkerState : int32_t {
  kWorkerRunning = 0,
  kWorkerQuestionOpen = 1,
  kWorkerResumed = 2,
  kWorkerCancelled = 3,  // final
};

class WorkerGate {
 public:
  WorkerGate();
  WorkerGate(const WorkerGate&) = delete;
  WorkerGate& operator=(const WorkerGate&) = delete;
  ~WorkerGate();

  // False when the event could not be created.
  bool Ready() const { return static_cast<bool>(resumeEvent_); }
  // Lets the worker run: event set, state running.
  void Start();

  // Worker side: waits while a question is open; false once cancelled.
  bool Pass() const;
  WorkerState State() const;

  // Main side. Opens a cancel question: holds the worker and returns true,
  // or returns false when a question is open already or the cancel is
  // final (then nothing changes).
  bool OpenQuestion();
  // The answer: No resumes the worker, Yes cancels it for good. A cancel
  // made meanwhile stays.
  void Answer(bool cancel);
  // Cancels for good, with or without a question open.
  void Cancel() { Answer(true); }

 private:
  KernelHandle resumeEvent_;
  mutable std::mutex lock_;
  WorkerState state_ = kWorkerRunning;
};

}  // namespace Kestrel::Harbor
