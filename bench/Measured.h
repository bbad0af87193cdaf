// One benchmark iteration behind a call that callgrind can find: `tools/bench-instructions`
// counts only what runs inside it, so set-up, boots and the timing loop are left out.
#pragma once
#include <utility>

namespace Tolm::Bench {

template <class Work>
[[gnu::noinline]] void Measured(Work&& work) {
    std::forward<Work>(work)();
}

}  // namespace Tolm::Bench
