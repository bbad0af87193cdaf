// The coroutine library types under one name: the standard header where the library has it, the
// experimental one where only that exists (emscripten's libc++ for the web build).
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
namespace Tolm::Coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace Tolm::Coro
#else
#include <experimental/coroutine>
namespace Tolm::Coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace Tolm::Coro
#endif
