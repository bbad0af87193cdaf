// Hands work from SDK and worker threads to the main thread, one frame at a time.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Tolm {

// SDK callbacks may arrive on any thread; what must run on the main thread is posted here and
// run by the platform's loop once per frame, just before the engine's frame.
class MainThreadQueue {
public:
    // Thread-safe. Runs at the `frames`-th pump from now (at least the next one), in post order.
    void Post(std::function<void()> action, int frames = 1) {
        std::lock_guard lock(m_Mutex);
        m_Pending.push_back({m_Frame + std::max(frames, 1), m_NextOrder++, std::move(action)});
        m_Count.store(m_Pending.size(), std::memory_order_release);
    }
    // Main thread only. Actions posted while it runs wait for a later pump.
    void Pump() {
        // Most frames have nothing posted: the count says so without the lock. A post racing
        // with this read is seen at the next pump, as if it had come just after this one.
        if (m_Count.load(std::memory_order_acquire) == 0) {
            m_Frame.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        PumpDue();
    }
    size_t pendingCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Pending.size();
    }

private:
    // Out of line, so the frame's pump is the count's test alone.
    [[gnu::noinline]] void PumpDue() {
        std::vector<Pending> due;
        {
            std::lock_guard lock(m_Mutex);
            const long frame = ++m_Frame;
            auto split = std::stable_partition(m_Pending.begin(), m_Pending.end(),
                                               [&](const Pending& p) { return p.dueFrame > frame; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(m_Pending.end()));
            m_Pending.erase(split, m_Pending.end());
            m_Count.store(m_Pending.size(), std::memory_order_release);
        }
        std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.dueFrame != b.dueFrame ? a.dueFrame < b.dueFrame : a.order < b.order;
        });
        for (auto& p : due) p.action();
    }

    struct Pending {
        long dueFrame;
        uint64_t order;
        std::function<void()> action;
    };
    mutable std::mutex m_Mutex;
    std::vector<Pending> m_Pending;
    std::atomic<size_t> m_Count{0};  // m_Pending's size, written under the lock
    std::atomic<long> m_Frame{0};
    uint64_t m_NextOrder = 0;
};

}  // namespace Tolm
