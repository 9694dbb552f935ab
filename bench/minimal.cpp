// The reference a plain Qt Widgets program sets: one empty window. Given "text", the window
// shows one line of Japanese text instead, to tell what text alone costs. Given "label", one
// Japanese label in the game's font, which shows the count of mouse releases on the window: what
// a score label costs at start-up and from a release to the screen. Given "play" and a command
// after it, the command is started on each release: a desktop's player playing a sound at a
// click, the reference for the game's shot.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

namespace {
class CountingWindow : public QWidget {
public:
    QLabel *label = nullptr;
    QStringList player;

protected:
    void mouseReleaseEvent(QMouseEvent *) override {
        if (!player.isEmpty())
            QProcess::startDetached(player.first(), player.mid(1));
        if (label)
            label->setText(QString::number(++releases_));
    }

private:
    int releases_ = 0;
};
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    CountingWindow window;
    if (app.arguments().contains(QStringLiteral("text")))
        new QLabel(QStringLiteral("ガルトラン"), &window);
    if (app.arguments().contains(QStringLiteral("label"))) {
        // The game's face and the substitution the game installs for it (gui/fonts.cpp), at
        // the size of its score.
        const QString face = QStringLiteral("ＭＳ Ｐゴシック");
        QFont::insertSubstitutions(face,
                                   {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                    QStringLiteral("Noto Sans CJK JP")});
        QFont font(face);
        font.setPointSizeF(15.75);
        font.setBold(true);
        window.label = new QLabel(QStringLiteral("ガルトラン"), &window);
        window.label->setFont(font);
        window.label->setGeometry(10, 10, 200, 30);
    }
    if (const qsizetype play = app.arguments().indexOf(QStringLiteral("play")); play > 0)
        window.player = app.arguments().mid(play + 1);
    window.show();
    return app.exec();
}
