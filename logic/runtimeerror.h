#pragma once

#include <QString>
#include <stdexcept>

// A fault that no handler deals with: the application shows its message and ends.
class RuntimeError : public std::runtime_error {
public:
    enum Code { Overflow = 6, FileNotFound = 53, InputPastEnd = 62, PathAccess = 75 };

    explicit RuntimeError(Code code, const QString &detail = {});

    Code code() const { return code_; }
    QString message() const; // the Japanese text the player is shown

private:
    Code code_;
    QString detail_;
};
