#include "view/trail_buffer.h"

#include <algorithm>

void TrailBuffer::Reset(std::int32_t capacity) {
    if (capacity < 0) capacity = 0;
    data_.assign(static_cast<std::size_t>(capacity) + 1, 0.0);
    size_ = static_cast<std::int64_t>(data_.size());
    head_ = 0;
}

void TrailBuffer::Restart(double value) {
    if (size_ == 0) return;
    std::fill(data_.begin(), data_.end(), 0.0);
    head_ = 0;
    data_[0] = value;
}

void TrailBuffer::Insert(double value) {
    if (size_ == 0) return;
    // Moving the head down one place moves every sample one slot up; the
    // slot it lands on held the oldest sample.
    head_ = head_ == 0 ? size_ - 1 : head_ - 1;
    data_[static_cast<std::size_t>(head_)] = value;
}
