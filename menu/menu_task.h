#pragma once
// The menu's sequence is written as coroutines that advance once per step:
// a task suspends on a wait, the screen resumes it when the wait is over.
// A task may await another task; an error inside a task comes out of the
// task that awaits it, and out of the outermost one through `error`.
#include <coroutine>
#include <exception>
#include <utility>

namespace lumen {

class MenuTask {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    MenuTask get_return_object() { return MenuTask(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Finish {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
        const std::coroutine_handle<> next = done.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    Finish final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  MenuTask() = default;
  explicit MenuTask(Handle handle) : handle_(handle) {}
  MenuTask(MenuTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  MenuTask& operator=(MenuTask&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  MenuTask(const MenuTask&) = delete;
  MenuTask& operator=(const MenuTask&) = delete;
  ~MenuTask() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return handle_ && handle_.done(); }
  // The outermost task is started by resuming it.
  Handle handle() const { return handle_; }
  std::exception_ptr error() const { return handle_ ? handle_.promise().error : nullptr; }

  // Awaiting a task runs it at once, until its first wait.
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
    handle_.promise().continuation = parent;
    return handle_;
  }
  void await_resume() const {
    if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

 private:
  Handle handle_;
};

}  // namespace lumen
