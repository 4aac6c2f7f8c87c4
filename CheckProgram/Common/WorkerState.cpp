#include "CheckProgram/Common/WorkerState.h"

namespace Kestrel::Harbor {

WorkerGate::WorkerGate() : resumeEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

WorkerGate::~WorkerGate() {
  if (resumeEvent_) ResetEvent(resumeEvent_.get());
}

void WorkerGate::Start() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    state_ = kWorkerRunning;
  }
  SetEvent(resumeEvent_.get());
}

bool WorkerGate::Pass() const {
  WaitForSingleObject(resumeEvent_.get(), INFINITE);
  return State() != kWorkerCancelled;
}

WorkerState WorkerGate::State() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

bool WorkerGate::OpenQuestion() {
  const std::lock_guard<std::mutex> guard(lock_);
  // A confirmed cancel stays: resetting the event now would hold the
  // worker for ever, and a No would undo the cancel.
  if (state_ == kWorkerCancelled) return false;
  ResetEvent(resumeEvent_.get());
  if (state_ == kWorkerQuestionOpen) return false;
  state_ = kWorkerQuestionOpen;
  return true;
}

void WorkerGate::Answer(bool cancel) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (state_ != kWorkerCancelled) state_ = cancel ? kWorkerCancelled : kWorkerResumed;
  }
  SetEvent(resumeEvent_.get());
}

}  // namespace Kestrel::Harbor
