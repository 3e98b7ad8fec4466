// The floor of the start-up measurement: a bare Qt Widgets window built the same way, shown,
// and closed by a one-shot 100 ms timer, as the program's deferred start-up runs 100 ms after
// its window appears.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(717, 595);
    w.show();
    QTimer::singleShot(100, &w, [&w] { QTimer::singleShot(0, &w, &QWidget::close); });
    return app.exec();
}
