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
    if (!role.isValid())
        return nullptr;
    return new RoledWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}
} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    widget->setProperty(RoleProperty, int(role));
}

void setAccessiblySeen(QWidget *widget, bool seen) {
    if (widget->property(UnseenProperty).toBool() == !seen)
        return;
    widget->setProperty(UnseenProperty, !seen);
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void installAccessibleRoles() {
    QAccessible::installFactory(roled);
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
