/*
 * The constructor hands the bare description to std::runtime_error as what(), while message()
 * builds the longer text anew on each call, from the code's number, the description and any
 * detail.
 */
#include "logic/runtimeerror.h"

#include <QCoreApplication>

namespace {
QString describe(RuntimeError::Code code) {
    switch (code) {
    case RuntimeError::Overflow:
        return QCoreApplication::translate("RuntimeError", "オーバーフローしました。");
    }
    // A code without a case above gets an empty description.
    return {};
}
} // namespace

RuntimeError::RuntimeError(Code code, const QString &detail)
    : std::runtime_error(describe(code).toStdString()), code_(code), detail_(detail) {}

QString RuntimeError::message() const {
    QString text = QCoreApplication::translate("RuntimeError", "実行時エラー '%1':\n\n%2")
                       .arg(int(code_))
                       .arg(describe(code_));
    if (!detail_.isEmpty())
        text += u'\n' + detail_;
    return text;
}
