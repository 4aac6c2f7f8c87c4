#include <gtest/gtest.h>

#include "CheckProgram/Common/WorkerState.h"

using namespace Kestrel::Harbor;

TEST(WorkerGate, QuestionHoldsTheWorkerAndTheAnswerDecides) {
  WorkerGate gate;
  ASSERT_TRUE(gate.Ready());
  gate.Start();
  EXPECT_TRUE(gate.Pass());

  EXPECT_TRUE(gate.OpenQuestion());
  EXPECT_EQ(kWorkerQuestionOpen, gate.State());
  EXPECT_FALSE(gate.OpenQuestion());  // one question at a time
  gate.Answer(false);
  EXPECT_EQ(kWorkerResumed, gate.State());
  EXPECT_TRUE(gate.Pass());

  EXPECT_TRUE(gate.OpenQuestion());
  gate.Answer(true);
  EXPECT_EQ(kWorkerCancelled, gate.State());
  // A confirmed cancel is final: no new question, and the worker is not
  // held again (Pass would block for ever).
  EXPECT_FALSE(gate.OpenQuestion());
  EXPECT_EQ(kWorkerCancelled, gate.State());
  EXPECT_FALSE(gate.Pass());
}

TEST(WorkerGate, CancelDuringAnOpenQuestionOutlastsItsNo) {
  WorkerGate gate;
  gate.Start();
  ASSERT_TRUE(gate.OpenQuestion());
  gate.Cancel();  // the dialog went while the question was open
  gate.Answer(false);
  EXPECT_EQ(kWorkerCancelled, gate.State());
  EXPECT_FALSE(gate.Pass());
}
