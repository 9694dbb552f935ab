#include "gui/accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char RoleProperty[] = "garutoranAccessibleRole";
constexpr char UnseenProperty[] = "garutoranAccessiblyUnseen";

class RoledWidget : public QAccessibleWidget {
public:
    RoledWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(UnseenProperty).toBool())
            state.invisible = true;
        return state;
    }
};

QAccessibleInterface *roled(const QString &, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoledWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

// The window the player is in, and its focus, told as if just activated.
void tellActiveWindow() {
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return;
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent activated(window, active);
    QAccessible::updateAccessibility(&activated);
    if (QWidget *focus = QApplication::focusWidget()) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

// Qt's bridge to the screen reader comes up once the accessibility bus has answered, which on a
// busy machine can be after the first window was activated: the screen reader would then hear
// of the game and nothing of the window it is in. Told again once the bridge is up: it is made
// just after its observers hear of it.
class LateBridge : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active)
            QTimer::singleShot(0, qApp, tellActiveWindow);
    }
};
} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    widget->setProperty(RoleProperty, int(role));
}

void setAccessiblySeen(QWidget *widget, bool seen) {
    // An unset property reads as false, so marking a fresh widget as seen sends no event.
    if (widget->property(UnseenProperty).toBool() == !seen)
        return;
    widget->setProperty(UnseenProperty, !seen);
    QAccessible::State changed;
    // Flags which state changed, not its new value, so it is true for showing too; listeners read
    // the value through state(), hence the property is set first.
    changed.invisible = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void installAccessibleRoles() {
    QAccessible::installFactory(roled);
}

void tellLateScreenReaders() {
    static LateBridge observer;
    QAccessible::installActivationObserver(&observer);
}

Announcer::Announcer(QWidget *window) : QWidget(window), notice_(new QWidget(this)) {
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleRole(this, QAccessible::StatusBar);
    setGeometry(0, 0, 0, 0);
    notice_->setObjectName(QStringLiteral("notice"));
    setAccessibleRole(notice_, QAccessible::Notification);
    notice_->setGeometry(0, 0, 0, 0);
    notice_->hide();
}

void Announcer::announce(const QString &text) {
    // Shown afresh each time: the same text twice in a row is read twice.
    notice_->hide();
    notice_->setAccessibleName(text);
    notice_->show();
}
