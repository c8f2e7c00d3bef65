// The framework's one-argument callback objects.
#pragma once

#include <new>

namespace Velkgen {

template <typename T> class Callback {
public:
    virtual ~Callback() = default;
    // A new heap copy of this callback, or null when memory is exhausted.
    virtual Callback* Clone() const = 0;
    virtual void Call(T argument) = 0;
};

template <typename T> class FunctionCallback final : public Callback<T> {
public:
    using Function = void (*)(T);

    explicit FunctionCallback(Function function) : function_(function) {}
    Callback<T>* Clone() const override { return new (std::nothrow) FunctionCallback(function_); }
    void Call(T argument) override { function_(argument); }

private:
    Function function_;
};

// Owns at most one callback; assignment stores a clone of the other holder's callback.
template <typename T> class CallbackHolder {
public:
    CallbackHolder() = default;
    explicit CallbackHolder(const Callback<T>& callback) : callback_(callback.Clone()) {}
    CallbackHolder(const CallbackHolder& other)
        : callback_(other.callback_ ? other.callback_->Clone() : nullptr) {}
    ~CallbackHolder() { delete callback_; }

    CallbackHolder& operator=(const CallbackHolder& other) {
        if (this == &other)
            return *this;
        delete callback_;
        callback_ = other.callback_ ? other.callback_->Clone() : nullptr;
        return *this;
    }

    // Takes a plain function, the common case.
    CallbackHolder& operator=(typename FunctionCallback<T>::Function function) {
        return *this = CallbackHolder(FunctionCallback<T>(function));
    }

    void operator()(T argument) const {
        if (callback_)
            callback_->Call(argument);
    }

    bool Empty() const { return callback_ == nullptr; }
    void Reset() {
        delete callback_;
        callback_ = nullptr;
    }

private:
    Callback<T>* callback_ = nullptr;
};

} // namespace Velkgen
