#pragma once
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace Kestrel::WinBase {

// A lazy, single-pass sequence: each step produces the next element or ends.
// What the steps need (buffers, enumerators) lives in the step function and
// goes with the sequence, also when the caller stops early. An element may
// be moved out; the next step replaces it.
template <typename T>
class Sequence {
 public:
  // Fills the next element; false once the sequence has ended.
  using Step = std::function<bool(T&)>;

  Sequence() = default;
  explicit Sequence(Step step) : step_(std::move(step)) {}

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    explicit iterator(Sequence* owner) : owner_(owner) { Advance(); }
    reference operator*() const { return *owner_->current_; }
    pointer operator->() const { return &*owner_->current_; }
    iterator& operator++() {
      Advance();
      return *this;
    }
    bool operator==(const iterator& other) const { return owner_ == other.owner_; }
    bool operator!=(const iterator& other) const { return owner_ != other.owner_; }

   private:
    void Advance() {
      if (owner_ != nullptr && !owner_->Next()) owner_ = nullptr;
    }
    Sequence* owner_ = nullptr;
  };

  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  bool Next() {
    if (!step_) return false;
    T value{};
    if (!step_(value)) {
      step_ = nullptr;  // frees what the steps held
      current_.reset();
      return false;
    }
    current_ = std::move(value);
    return true;
  }

  Step step_;
  std::optional<T> current_;
};

}  // namespace Kestrel::WinBase
