#pragma once
// An immutable singly linked list whose cells are shared between the lists
// that hold them: adding in front makes one new cell and shares the rest, so a
// list once made never changes and copying one costs a counter increment.
//
// The counts are plain integers, not atomics: the scan copies and drops
// these handles at every change of state, and atomic counts would make that a
// large share of its time. A list and its copies therefore belong to one thread.

#include <cstddef>
#include <iterator>
#include <utility>

namespace ovramake {

template <class T>
class shared_list {
 public:
  /// The empty list.
  shared_list() = default;
  shared_list(const shared_list& other) : cell_(other.cell_) {
    if (cell_) ++cell_->uses;
  }
  shared_list(shared_list&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
  shared_list& operator=(const shared_list& other) {
    shared_list copy(other);
    std::swap(cell_, copy.cell_);
    return *this;
  }
  shared_list& operator=(shared_list&& other) noexcept {
    shared_list taken(std::move(other));
    std::swap(cell_, taken.cell_);
    return *this;
  }
  ~shared_list() { release(); }

  /// A new list: head, then every element of this list (shared, not copied).
  shared_list push_front(T head) const {
    return shared_list(new cell{std::move(head), *this, size() + 1, 1});
  }

  /// True when the list holds no element.
  bool empty() const { return cell_ == nullptr; }

  /// The number of elements, in constant time.
  std::size_t size() const { return cell_ ? cell_->size : 0; }

  /// The first element; the list must not be empty.
  const T& front() const { return cell_->head; }

  /// The list less its first element (shared); the list must not be empty.
  const shared_list& rest() const { return cell_->rest; }

  /// Forward iteration from the first element.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    explicit iterator(const shared_list* at) : at_(at) {}
    const T& operator*() const { return at_->front(); }
    iterator& operator++() {
      at_ = at_->empty() ? at_ : &at_->rest();
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const iterator& other) const { return at_->cell_ == other.at_->cell_; }

   private:
    const shared_list* at_;
  };
  /// Iterator on the first element.
  iterator begin() const { return iterator(this); }
  /// Iterator past the last element.
  iterator end() const { return iterator(&empty_list()); }

 private:
  struct cell {
    T head;
    shared_list rest;
    std::size_t size;
    std::size_t uses;
  };
  explicit shared_list(cell* made) : cell_(made) {}

  static const shared_list& empty_list() {
    static const shared_list none;
    return none;
  }

  // Frees the cells that only this list used, in a loop: a long list must not
  // recurse once per cell.
  void release() {
    cell* dying = std::exchange(cell_, nullptr);
    while (dying && --dying->uses == 0) {
      cell* next = std::exchange(dying->rest.cell_, nullptr);
      delete dying;
      dying = next;
    }
  }

  cell* cell_ = nullptr;
};

/// An immutable value shared between its copies, or nothing: an optional whose
/// copies share one box. Same plain counts as shared_list, same single thread.
template <class T>
class shared_value {
 public:
  /// Nothing.
  shared_value() = default;
  /// A box holding value.
  explicit shared_value(T value) : box_(new box{std::move(value), 1}) {}
  shared_value(const shared_value& other) : box_(other.box_) {
    if (box_) ++box_->uses;
  }
  shared_value(shared_value&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  shared_value& operator=(const shared_value& other) {
    shared_value copy(other);
    std::swap(box_, copy.box_);
    return *this;
  }
  shared_value& operator=(shared_value&& other) noexcept {
    shared_value taken(std::move(other));
    std::swap(box_, taken.box_);
    return *this;
  }
  ~shared_value() {
    if (box_ && --box_->uses == 0) delete box_;
  }

  /// True when a value is held.
  explicit operator bool() const { return box_ != nullptr; }
  /// The value; one must be held.
  const T& operator*() const { return box_->value; }
  /// The value's members; one must be held.
  const T* operator->() const { return &box_->value; }

 private:
  struct box {
    T value;
    std::size_t uses;
  };
  box* box_ = nullptr;
};

}  // namespace ovramake
