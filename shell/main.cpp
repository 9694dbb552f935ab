#include "runtime/fonts.h"
#include "runtime/runtimeerror.h"
#include "runtime/sound.h"
#include "shell/form2.h"

#include <QEvent>
#include <QTimer>

namespace {
// Runs a call once, after the widget's first paint has gone to the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *widget, std::function<void()> call)
        : QObject(widget), call_(std::move(call)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                call_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> call_;
};
} // namespace

int main(int argc, char *argv[]) {
    rt::Application app(argc, argv);
    rt::installFontSubstitutions();
    app.setFont(rt::gameFont(9));
    rt::SoundPlayer sounds;
    auto *title = new Form2;
    // Into the sound server's cache once the title shows, so that start-up does not wait for it
    // and the title's shot already plays from the cache.
    new AfterFirstPaint(title, [&sounds] {
        sounds.preload({QStringLiteral("bakyun.wav"), QStringLiteral("po.wav")});
    });
    title->show();
    return app.exec();
}
