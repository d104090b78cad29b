// A small program of another maker for journeys to type into: one window
// with a one-line field, as an ordinary Qt program has (it sets its user
// time and answers the window manager's WM_TAKE_FOCUS as such programs do).
// Each change of the field's text is written to standard output as a line,
// so a journey sees every key the moment it lands.
//   pelloquin-typing-window TITLE X Y
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QWidget window;
    window.setWindowTitle(arguments.value(1, QStringLiteral("Typing Window")));
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(700, 80);
    window.move(arguments.value(2).toInt(), arguments.value(3).toInt());
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    window.show();
    return QApplication::exec();
}
