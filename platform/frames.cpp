/*
 * Passes the newest screen from the program's thread to the displays through one shared box,
 * guarded by a mutex. A publisher compares the new content with what the box holds and, if it
 * differs, copies it in, raises the serial and wakes the waiters; a reader compares the serial
 * with the last one it saw and copies the whole frame out. There is no queue, so a slow display
 * skips straight to the newest frame.
 */
#include "platform/frames.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pc_detail {
namespace {

// One frame, copied in and out under the lock: about 69 KB at most 70 times
// a second, far below what a lock-free scheme would save.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable published;
    MonitorFrame frame;
    // Repeats frame.serial and is stored under the lock, so that a display can look for news
    // without taking the mutex.
    std::atomic<std::uint64_t> serial{0};
    std::uint64_t wakes = 0;  // under the lock
};

Mailbox& Box() {
    static Mailbox box;
    return box;
}

// The update returns false when nothing changed, which leaves the serial alone and wakes nobody.
// The notification follows the unlock, so a woken display need not block on the mutex still held
// here.
template <typename Update>
void Publish(Update update) {
    auto& box = Box();
    {
        std::lock_guard lock(box.mutex);
        if (!update(box.frame)) return;
        box.frame.serial += 1;
        box.serial.store(box.frame.serial, std::memory_order_release);
    }
    box.published.notify_all();
}

}  // namespace

void PublishText(const TextFrame& text) {
    Publish([&](MonitorFrame& frame) {
        // Before the first publication the box holds a default text frame, which a blank first
        // screen would equal; serial 0 lets that one through. The mode is compared too, so going
        // back from a picture to the same text counts as a change.
        if (frame.serial != 0 && frame.mode == PC_MODE_TEXT && frame.text == text) return false;
        frame.mode = PC_MODE_TEXT;
        frame.text = text;
        return true;
    });
}

void PublishPicture(const PictureFrame& picture) {
    Publish([&](MonitorFrame& frame) {
        if (frame.serial != 0 && frame.mode == PC_MODE_PICTURE && frame.picture == picture) return false;
        frame.mode = PC_MODE_PICTURE;
        frame.picture = picture;
        return true;
    });
}

void KeepText(const TextFrame& text) {
    auto& box = Box();
    std::lock_guard lock(box.mutex);
    box.frame.text = text;
}

TextFrame PublishedText() {
    auto& box = Box();
    std::lock_guard lock(box.mutex);
    return box.frame.text;
}

std::uint64_t PublishedSerial() { return Box().serial.load(std::memory_order_acquire); }

bool TakePublishedFrame(std::uint64_t seen, MonitorFrame& into) {
    auto& box = Box();
    if (box.serial.load(std::memory_order_acquire) <= seen) return false;
    std::lock_guard lock(box.mutex);
    // The frame may be newer than the serial tested above, so the caller's next `seen` has to come
    // from into.serial.
    into = box.frame;
    return true;
}

bool WaitForPublishedFrame(std::uint64_t seen, std::chrono::steady_clock::time_point until) {
    auto& box = Box();
    std::unique_lock lock(box.mutex);
    return box.published.wait_until(lock, until, [&] { return box.frame.serial > seen; });
}

bool WaitForPublishedFrame(std::uint64_t seen, std::chrono::steady_clock::time_point until, std::uint64_t wakesSeen) {
    auto& box = Box();
    std::unique_lock lock(box.mutex);
    // Comparing counts keeps a wake that came before the wait began: with wakesSeen 3 and wakes
    // already 4 this returns at once. The result is then false, as after a timeout, unless a newer
    // frame is there too.
    box.published.wait_until(lock, until, [&] { return box.frame.serial > seen || box.wakes != wakesSeen; });
    return box.frame.serial > seen;
}

void WakeDisplays() {
    auto& box = Box();
    {
        std::lock_guard lock(box.mutex);
        // Raised under the lock, since a waiter that had just tested its condition could otherwise
        // fall asleep after the notification and miss it.
        box.wakes += 1;
    }
    box.published.notify_all();
}

std::uint64_t DisplayWakes() {
    auto& box = Box();
    std::lock_guard lock(box.mutex);
    return box.wakes;
}

void ResetPublishedFrames() {
    auto& box = Box();
    {
        std::lock_guard lock(box.mutex);
        // The serial keeps growing, so that a display that saw a frame
        // before the reset still takes the next one.
        const auto serial = box.frame.serial;
        box.frame = MonitorFrame{};
        box.frame.serial = serial;
    }
}

}  // namespace pc_detail
