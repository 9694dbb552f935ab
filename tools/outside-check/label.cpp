// One label in the game's face, the window itself: its text is the number of mouse releases on
// it, so every release is seen as a change of its pixels.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace {

class ReleaseCounter : public QLabel {
public:
    ReleaseCounter() : QLabel(QStringLiteral(" 0")) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        setText(QLatin1Char(' ') + QString::number(++releases_));
        QLabel::mouseReleaseEvent(event);
    }

private:
    int releases_ = 0;
};

} // namespace

// label X Y: the window's top-left on the screen.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The face the game asks for and the Gothics it resolves to, at the size of its score.
    const QString face = QStringLiteral("ＭＳ Ｐゴシック");
    QFont::insertSubstitutions(face, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                      QStringLiteral("Noto Sans CJK JP")});
    QFont font(face);
    font.setPointSizeF(15.75);
    font.setBold(true);
    ReleaseCounter label;
    label.setFont(font);
    const QStringList args = app.arguments();
    const int x = args.value(1, QStringLiteral("400")).toInt();
    const int y = args.value(2, QStringLiteral("300")).toInt();
    // The size of the game's score label.
    label.setGeometry(x, y, 64, 22);
    label.show();
    return app.exec();
}
