// One coordinate's trail of samples, as the scene draws it.
#pragma once

#include <cstdint>
#include <vector>

// One coordinate's history: slot 0 the newest sample, slots 0..Capacity().
// A ring with a moving head, so a new sample costs no shifting.
class TrailBuffer {
public:
    // Slots 0..capacity, all 0.
    void Reset(std::int32_t capacity);
    // The sample at slot; 0 for a slot the buffer does not have.
    double At(std::int64_t slot) const {
        if (slot < 0 || slot >= size_) return 0.0;
        std::int64_t i = head_ + slot;
        if (i >= size_) i -= size_;
        return data_[static_cast<std::size_t>(i)];
    }
    // Highest slot; -1 before the first Reset.
    std::int64_t Capacity() const { return size_ - 1; }
    // New sample into slot 0; the oldest drops out. No effect before Reset.
    void Insert(double value);
    // Overwrites slot 0. No effect before Reset.
    void SetNewest(double value) {
        if (size_ > 0) data_[static_cast<std::size_t>(head_)] = value;
    }
    // Empties every slot (the capacity stays) and puts value into slot 0.
    // No effect before Reset.
    void Restart(double value);

private:
    std::vector<double> data_;
    std::int64_t size_ = 0;
    std::int64_t head_ = 0;  // index of slot 0
};
