#pragma once
// Test fixture that collects the debug log's parts instead of sending them
// to the debugger.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/DebugLog.h"

namespace Kestrel::Testing {

class DebugLogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    Parts().clear();
    previous_ = WinBase::SetDebugOutput(&Capture);
  }
  void TearDown() override { WinBase::SetDebugOutput(previous_); }

  static std::vector<std::wstring>& Parts() {
    static std::vector<std::wstring> parts;
    return parts;
  }

 private:
  static void Capture(const wchar_t* text) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    Parts().emplace_back(text);
  }

  WinBase::DebugOutput previous_ = nullptr;
};

}  // namespace Kestrel::Testing
