#pragma once

// The pointer moved and its button pressed through the X server by XTest, as a player's mouse
// would: for measurements that start at a real release.
#include <QPoint>

class FakeInput {
public:
    FakeInput();
    ~FakeInput();
    FakeInput(const FakeInput &) = delete;
    FakeInput &operator=(const FakeInput &) = delete;
    bool isOpen() const { return display_ != nullptr; }
    void moveTo(QPoint p);
    void button(bool down);

private:
    struct _XDisplay *display_;
};
