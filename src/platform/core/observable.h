// Observable fields of the central model and of the engines. Views are immediate-mode functions of the
// model and redraw every frame, so observation here serves the model's own reactions and anything that
// wants to know that a field changed (tests, caches keyed by a field's version).
//
// Each field follows one notification rule:
//   Notify::onChange  a set tells the observers only when the new value differs from the stored one;
//   Notify::always    every set tells them (types without a useful equality: analyses, references, books);
//   Notify::never     an untracked field that still runs its after-set hook (working state).
// An in-place change (modify) always tells the observers once, whatever it did to the value.
// After-set hooks run after every set and every in-place change, equal or not, and receive the previous
// value; they are how the model keeps fields that follow another field in step.
//
// Main thread only, like the model; notifications run synchronously inside the set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/main_queue.h"

namespace tessaron {

enum class Notify { onChange, always, never };

template <class T, Notify Rule = Notify::onChange>
class Observable {
public:
    using Value = T;
    using Observer = std::function<void()>;
    using Hook = std::function<void(const T& previous)>;
    using Token = std::uint64_t;  // 0 is never a valid token

    Observable() = default;
    explicit Observable(T value) : m_value(std::move(value)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // The stored value. Main thread.
    const T& get() const { return m_value; }
    const T& operator()() const { return m_value; }

    // Stores `value`. Tells the observers by the field's rule; runs the after-set hook in every case.
    // Returns true when the observers were told. Main thread.
    bool set(T value) {
        TESSARON_ASSERT_MAIN();
        bool tell = false;
        if constexpr (Rule == Notify::onChange) {
            tell = !(m_value == value);
        } else if constexpr (Rule == Notify::always) {
            tell = true;
        }
        T previous = std::exchange(m_value, std::move(value));
        if (tell) {
            announce();
        }
        if (m_hook) {
            m_hook(previous);
        }
        return tell;
    }

    // Changes the value in place through `change(T&)`, then tells the observers once (unless the field is
    // untracked) and runs the after-set hook. Main thread.
    template <class F>
    void modify(F&& change) {
        TESSARON_ASSERT_MAIN();
        T previous = m_hook ? m_value : T{};
        std::forward<F>(change)(m_value);
        if constexpr (Rule != Notify::never) {
            announce();
        }
        if (m_hook) {
            m_hook(previous);
        }
    }

    // Calls `observer` after every notifying change. Returns a token for forget(). Main thread.
    Token observe(Observer observer) {
        m_observers.push_back({++m_nextToken, std::make_shared<Observer>(std::move(observer))});
        return m_nextToken;
    }
    // Stops calling the observer of `token`; nothing when it is unknown. Main thread.
    void forget(Token token) {
        std::erase_if(m_observers, [token](const Entry& e) { return e.token == token; });
    }

    // The model installs one hook per field at construction; a second call replaces the first.
    void setHook(Hook hook) { m_hook = std::move(hook); }

    // Counts the notifying changes so far: a cheap way to notice a change between two frames.
    std::uint64_t version() const { return m_version; }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Observer> run;
    };

    void announce() {
        ++m_version;
        // Observers may add or forget observers, or set this field again: walk a copy.
        std::vector<Entry> now = m_observers;
        for (const Entry& e : now) {
            (*e.run)();
        }
    }

    T m_value{};
    std::vector<Entry> m_observers;
    Hook m_hook;
    Token m_nextToken = 0;
    std::uint64_t m_version = 0;
};

// An untracked field that still runs an after-set hook.
template <class T>
using Hooked = Observable<T, Notify::never>;

// A tracked field whose every set notifies.
template <class T>
using AlwaysObservable = Observable<T, Notify::always>;

}  // namespace tessaron
