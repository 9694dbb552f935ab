/*
 * Keeps a widget's role and unseen flag as dynamic properties on the widget itself, where the
 * factory and the interface it creates read them back.
 */
#include "gui/accessibility.h"

#include <QAccessibleWidget>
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
    // Null passes the object on to Qt's other factories, so a widget given no role keeps its usual
    // interface.
    if (!role.isValid())
        return nullptr;
    return new RoledWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}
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
