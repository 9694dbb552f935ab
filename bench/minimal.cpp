// The reference a plain Qt Widgets program sets: one empty window. Given "text", the window
// shows one line of Japanese text instead, to tell what text alone costs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    if (app.arguments().contains(QStringLiteral("text")))
        new QLabel(QStringLiteral("ガルトラン"), &window);
    window.show();
    return app.exec();
}
